// The cloud application with its JSON database on a room server: the
// records a server keeps for signed-in players (net/RecordsLink), chosen at
// start-up when the game is given a server. Key paths are checked here as
// in the embedded database; the server checks them again, and its rules
// decide who may read and write where, so a refusal arrives as the
// request's error. Results complete on the link's thread.
#pragma once

#include "backends/net/RecordsLink.h"
#include "platform/services/CloudDatabase.h"

#include <memory>

namespace s3d {

class ServerCloudDatabase final : public CloudDatabase {
 public:
  explicit ServerCloudDatabase(std::shared_ptr<net::RecordsLink> link);

  PendingDone setRawJsonValue(const std::string& path, std::string json) override;
  Pending<DataSnapshot> getValue(const std::string& path) override;
  std::string describe() const override;

 private:
  std::shared_ptr<net::RecordsLink> link_;
};

class ServerCloud final : public CloudApp {
 public:
  explicit ServerCloud(std::shared_ptr<net::RecordsLink> link);
  ~ServerCloud() override;

  void checkDependencies(std::function<void(DependencyResult)> continuation) override;
  std::shared_ptr<CloudDatabase> defaultDatabase() override;
  // The records live where the server keeps them: an address is noted only.
  void setDatabaseUrl(const std::string& url) override;

 private:
  std::shared_ptr<ServerCloudDatabase> database_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace s3d
