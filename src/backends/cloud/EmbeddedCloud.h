// Our own cloud application with its realtime JSON database, embedded in
// SQLite: the tree is kept as one row per leaf value under its full key
// path, so a node can be read whole or in part and replaced in one
// transaction. Requests run on the database's worker thread; their Pending
// results complete there. Key paths are checked (engine/records/KeyPath.h) before
// anything reaches SQL, and every value goes in as a bound parameter.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "backends/ServiceWorker.h"
#include "backends/cloud/DatabaseUrl.h"
#include "platform/services/CloudDatabase.h"

namespace s3d {

struct EmbeddedCloudConfig {
  // Relative database addresses and the default file live here; empty: none.
  std::filesystem::path dataDir;
  // The database's address until the application sets another.
  std::string databaseUrl;
  // The dependency check ends in error, as when the cloud libraries are
  // missing (tests).
  bool dependenciesMissing = false;
  WorkerMode worker = WorkerMode::Thread;
};

class EmbeddedCloudDatabase final : public CloudDatabase {
 public:
  EmbeddedCloudDatabase(std::filesystem::path dataDir, WorkerMode mode);
  ~EmbeddedCloudDatabase() override;

  // Switches to the database at this address (cloud/DatabaseUrl.h); a refused
  // address is logged, and every request fails until a usable one is set.
  // Answers whether the address is usable.
  bool setLocation(const std::string& url);

  PendingDone setRawJsonValue(const std::string& path, std::string json) override;
  Pending<DataSnapshot> getValue(const std::string& path) override;
  std::string describe() const override;

  void drain();

  struct Store;

 private:
  std::filesystem::path dataDir_;
  mutable std::mutex mutex_;
  std::string url_;
  // The address in use and its version, read under the lock for a worker.
  std::pair<cloud::DatabaseLocation, unsigned long long> currentLocation() const;

  cloud::DatabaseLocation location_;
  unsigned long long locationVersion_ = 0;
  std::unique_ptr<Store> store_;  // worker only
  // Last: destroyed first, so a job still running sees the rest alive.
  ServiceWorker worker_;
};

class EmbeddedCloud final : public CloudApp {
 public:
  explicit EmbeddedCloud(EmbeddedCloudConfig config);
  ~EmbeddedCloud() override;

  void checkDependencies(std::function<void(DependencyResult)> continuation) override;
  std::shared_ptr<CloudDatabase> defaultDatabase() override;
  void setDatabaseUrl(const std::string& url) override;

  void drain();

 private:
  EmbeddedCloudConfig config_;
  std::shared_ptr<EmbeddedCloudDatabase> database_;
  // Tells posted continuations whether this application still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace s3d
