// The cloud application and its realtime JSON database, as the scripts see
// them. The database is one JSON tree; a key path names a node in it
// ("User_g123/cmData"): segments joined by "/", none empty, none holding
// ".", "$", "#", "[", "]" or a control character. A path that breaks these
// rules is refused: the request fails with a message and touches nothing.
//
// Reads and writes are asynchronous; their Pending results may complete on
// a worker thread, so the main thread polls them (once per frame).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/services/Pending.h"

namespace s3d {

// The outcome of the check that the cloud libraries can be used.
struct DependencyResult {
  bool faulted = false;  // the check itself failed
  std::string status;    // "Available" when everything is there
};

// What a read found at a key path.
struct DataSnapshot {
  std::string key;  // the last segment of the path
  bool exists = false;
  std::string rawJsonValue;  // compact JSON of the node; empty when it does not exist
};

class CloudDatabase;

// A key path in a database. Cheap to copy; it holds its database alive.
class DatabaseReference {
 public:
  DatabaseReference() = default;
  DatabaseReference(std::shared_ptr<CloudDatabase> database, std::string path)
      : database_(std::move(database)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  bool valid() const { return database_ != nullptr; }

  // Replaces the node with the JSON value (null or {} removes it).
  PendingDone setRawJsonValueAsync(std::string json) const;
  Pending<DataSnapshot> getValueAsync() const;

 private:
  std::shared_ptr<CloudDatabase> database_;
  std::string path_;
};

class CloudDatabase : public std::enable_shared_from_this<CloudDatabase> {
 public:
  virtual ~CloudDatabase() = default;

  DatabaseReference getReference(std::string path) { return {shared_from_this(), std::move(path)}; }

  virtual PendingDone setRawJsonValue(const std::string& path, std::string json) = 0;
  virtual Pending<DataSnapshot> getValue(const std::string& path) = 0;
  // A short text naming the database (its address), for log lines.
  virtual std::string describe() const = 0;
};

inline PendingDone DatabaseReference::setRawJsonValueAsync(std::string json) const {
  if (!database_) return PendingDone::failed("no database behind this reference");
  return database_->setRawJsonValue(path_, std::move(json));
}

inline Pending<DataSnapshot> DatabaseReference::getValueAsync() const {
  if (!database_) return Pending<DataSnapshot>::failed("no database behind this reference");
  return database_->getValue(path_);
}

class CloudApp {
 public:
  virtual ~CloudApp() = default;
  // Checks that the cloud libraries can be used; the continuation runs on
  // the main thread, between frames.
  virtual void checkDependencies(std::function<void(DependencyResult)> continuation) = 0;
  // The default database of the default application.
  virtual std::shared_ptr<CloudDatabase> defaultDatabase() = 0;
  // Where the default database lives. An address the application cannot
  // use is refused with a log line, and the database then fails every
  // request until a usable one is set.
  virtual void setDatabaseUrl(const std::string& url) = 0;
};

}  // namespace s3d
