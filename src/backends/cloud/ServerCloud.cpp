/*
 * Carries reads and writes of the JSON tree as messages over a shared records link and turns the
 * answers into pending results. A bad key path is refused before a message is built. The link
 * calls back with an answer, or with null and an error text; only the expected kind of answer
 * completes the result, and anything else is logged and fails it.
 */
#include "backends/cloud/ServerCloud.h"

#include "backends/cloud/KeyPathCheck.h"
#include "engine/records/KeyPath.h"
#include "platform/core/MainThread.h"
#include "platform/log/Log.h"

namespace s3d {

ServerCloudDatabase::ServerCloudDatabase(std::shared_ptr<net::RecordsLink> link) : link_(std::move(link)) {}

std::string ServerCloudDatabase::describe() const { return "records on " + link_->describe(); }

PendingDone ServerCloudDatabase::setRawJsonValue(const std::string& path, std::string json) {
  if (auto refused = cloud::refusedKeyPath(path, "write")) return PendingDone::failed(*refused);
  PendingDone result;
  wire::ClientMessage m;
  // The first mutable call creates the write request inside the message, the second returns the
  // same one, so path and JSON travel together.
  m.mutable_write_record()->set_path(path);
  m.mutable_write_record()->set_json(std::move(json));
  // The callback keeps its own copies of the result and path, since this method may have returned
  // by the time the answer comes.
  link_->request(std::move(m), [result, path](const wire::ServerMessage* answer, const std::string& error) {
    if (answer != nullptr && answer->has_record_written()) return result.complete({});
    // The server's own reason comes first, then a fixed text for an unexpected answer. `error` is
    // used only when there is no answer at all.
    const std::string why = answer != nullptr && answer->has_record_refused() ? answer->record_refused().message()
                            : answer != nullptr                                ? "an answer of the wrong kind"
                                                                               : error;
    log::warn("cloud database: write to '{}' failed: {}", cloud::printablePath(path), why);
    result.fail(why);
  });
  return result;
}

Pending<DataSnapshot> ServerCloudDatabase::getValue(const std::string& path) {
  std::vector<std::string> segments;
  if (auto refused = cloud::refusedKeyPath(path, "read", &segments)) return Pending<DataSnapshot>::failed(*refused);
  Pending<DataSnapshot> result;
  wire::ClientMessage m;
  m.mutable_read_record()->set_path(path);
  // The key comes from the checked path, not from the answer: for "a/b" it is "b".
  link_->request(std::move(m), [result, path, key = segments.back()](const wire::ServerMessage* answer,
                                                                     const std::string& error) {
    if (answer != nullptr && answer->has_record_value()) {
      DataSnapshot snapshot;
      snapshot.key = key;
      // A node the server does not have still completes the read, with `exists` false and the JSON
      // left empty.
      snapshot.exists = answer->record_value().exists();
      if (snapshot.exists) snapshot.rawJsonValue = answer->record_value().json();
      return result.complete(std::move(snapshot));
    }
    const std::string why = answer != nullptr && answer->has_record_refused() ? answer->record_refused().message()
                            : answer != nullptr                                ? "an answer of the wrong kind"
                                                                               : error;
    log::warn("cloud database: read of '{}' failed: {}", cloud::printablePath(path), why);
    result.fail(why);
  });
  return result;
}

ServerCloud::ServerCloud(std::shared_ptr<net::RecordsLink> link)
    : database_(std::make_shared<ServerCloudDatabase>(std::move(link))) {}

ServerCloud::~ServerCloud() = default;

// Reports "Available" without asking the server, so a broken link shows up only in the requests
// themselves. The answer is posted rather than given inside the call, and dropped if the
// application is gone by then.
void ServerCloud::checkDependencies(std::function<void(DependencyResult)> continuation) {
  DependencyResult result;
  result.status = "Available";
  MainThread::post([alive = std::weak_ptr<int>(alive_), continuation = std::move(continuation), result] {
    if (alive.lock() && continuation) continuation(result);
  });
}

std::shared_ptr<CloudDatabase> ServerCloud::defaultDatabase() { return database_; }

void ServerCloud::setDatabaseUrl(const std::string& url) {
  log::info("cloud database: the records are kept by {}; the address \"{}\" is not used", database_->describe(),
            cloud::printablePath(url));
}

}  // namespace s3d
