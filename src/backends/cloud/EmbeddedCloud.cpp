/*
 * Keeps a JSON tree in an SQLite table, one row per leaf, and rebuilds a node from its rows when
 * asked. A write or read checks its key path, copies the current address and version under the
 * mutex, and hands a job to the worker. The job opens the database if the version has changed,
 * runs its SQL and settles the pending result. Changing the address therefore never touches the
 * open database directly: jobs already queued keep the address they were made with.
 */
#include "backends/cloud/EmbeddedCloud.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "backends/cloud/KeyPathCheck.h"
#include "engine/records/KeyPath.h"
#include "engine/records/JsonTree.h"
#include "engine/records/JsonValue.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/Sqlite.h"
#include "platform/core/MainThread.h"
#include "platform/log/Log.h"

namespace s3d {

using Json = nlohmann::json;

// The open connection and the address version it was last opened for. After a failed attempt the
// version is current but `open` stays false, so both must be tested.
struct EmbeddedCloudDatabase::Store {
  sqlite::Database db;
  unsigned long long version = 0;
  bool open = false;
};

namespace {

// The file of the current address, opened on first use and again after the
// address changed (worker).
bool openStore(EmbeddedCloudDatabase::Store& store, const cloud::DatabaseLocation& location,
               unsigned long long version, std::string& error) {
  // A failed open is tried again by the next job, since `open` is still false. Going from version
  // 1 to 2 closes the old database first; if that one was in memory, its tree is gone.
  if (store.open && store.version == version) return true;
  store.db.close();
  store.version = version;
  store.open = false;
  if (location.inMemory) {
    store.open = store.db.open(":memory:");
  } else {
    if (location.file.has_parent_path()) {
      std::error_code ignored;  // a folder that cannot be made shows as a failed open
      std::filesystem::create_directories(location.file.parent_path(), ignored);
    }
    storage::DatabaseFileResult opened = storage::openDatabaseFile(store.db, location.file, "cloud database");
    if (!opened.opened) {
      error = "the database cannot be opened: " + opened.error;
      return false;
    }
    store.open = true;
  }
  // A failed in-memory open skips the statement, and a table from an earlier run keeps its rows.
  // WITHOUT ROWID stores the rows in path order, so a node's descendants lie next to each other.
  store.open = store.open &&
      store.db.exec("CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
  if (!store.open) {
    // The message is fetched before the close, while the connection that holds it is still there.
    error = "the database cannot be opened: " + store.db.lastError();
    store.db.close();
  }
  return store.open;
}

// Rows under a path: [path + "/", path + "0"), since "0" follows "/".
constexpr const char* kBelow = "path > ?1 || '/' AND path < ?1 || '0'";

}  // namespace

// The empty address gives a location even before setLocation is called. The version stays 0, which
// lets the first setLocation through even when its address is empty too and so equals `url_`.
EmbeddedCloudDatabase::EmbeddedCloudDatabase(std::filesystem::path dataDir, WorkerMode mode)
    : dataDir_(std::move(dataDir)), store_(std::make_unique<Store>()), worker_("cloud database", mode) {
  location_ = cloud::resolveDatabaseUrl("", dataDir_);
}

// Queued jobs hold a plain pointer to the store, so they are finished while it still exists.
EmbeddedCloudDatabase::~EmbeddedCloudDatabase() { worker_.drain(); }

// Repeating an address must not raise the version: for "sqlite::memory:" that would reopen the
// database and lose the tree.
bool EmbeddedCloudDatabase::setLocation(const std::string& url) {
  std::lock_guard lock(mutex_);
  // The same address again (start-up, then the application): nothing to do.
  if (locationVersion_ > 0 && url == url_) return location_.usable;
  cloud::DatabaseLocation next = cloud::resolveDatabaseUrl(url, dataDir_);
  if (next.usable) {
    log::info("cloud database: at {}", next.describe);
  } else {
    log::error("cloud database: {}; its requests will fail", next.error);
  }
  // A refused address is recorded as well, so later jobs fail with its error instead of quietly
  // using the previous database.
  url_ = url;
  location_ = std::move(next);
  ++locationVersion_;
  return location_.usable;
}

std::string EmbeddedCloudDatabase::describe() const {
  std::lock_guard lock(mutex_);
  return location_.describe;
}

void EmbeddedCloudDatabase::drain() { worker_.drain(); }

// Address and version are copied under one lock. Taken separately, a job could pair an old address
// with a new version, and openStore would then treat the wrong file as current.
std::pair<cloud::DatabaseLocation, unsigned long long> EmbeddedCloudDatabase::currentLocation() const {
  std::lock_guard lock(mutex_);
  return {location_, locationVersion_};
}

// Replaces the whole node: {"x":1,"y":{"z":2}} at "a/b" becomes the rows "a/b/x" and "a/b/y/z".
// The value is parsed and flattened before the transaction starts, so unreadable JSON leaves the
// stored tree untouched. If flattening gives no leaves, the write is just a delete.
PendingDone EmbeddedCloudDatabase::setRawJsonValue(const std::string& path, std::string json) {
  if (auto refused = cloud::refusedKeyPath(path, "write")) return PendingDone::failed(*refused);
  PendingDone result;
  auto [location, version] = currentLocation();
  Store* store = store_.get();
  worker_.run([store, location = std::move(location), version, path, json = std::move(json), result] {
    // Every early exit of the job goes through here; a bare return would leave the caller's result
    // unsettled.
    auto fail = [&](std::string message) {
      log::warn("cloud database: write to '{}' failed: {}", cloud::printablePath(path), message);
      result.fail(std::move(message));
    };
    if (!location.usable) return fail(location.error);
    std::string openError;
    if (!openStore(*store, location, version, openError)) return fail(openError);
    std::string why;
    Json value = records::parseJson(json, &why);
    if (value.is_discarded()) return fail("the value is unreadable: " + why);
    std::vector<records::JsonLeaf> leaves;
    std::string error;
    if (!records::flattenJson(value, path, leaves, error)) return fail(error);

    sqlite::Database& db = store->db;
    sqlite::Transaction transaction(db);
    if (!transaction.active()) return fail("the database is busy");
    // Removes the node's own leaf and its descendants. For "a/b" the range covers "a/b/c" but
    // neither "a/bc" nor "a/b-x", which a plain prefix test would also take.
    auto removeNode = db.prepare(std::string("DELETE FROM nodes WHERE path = ?1 OR (") + kBelow + ")");
    bool ok = removeNode.bindText(1, path) && removeNode.run();
    // A leaf above the path turns into an object holding the new node.
    for (std::size_t slash = path.find('/'); ok && slash != std::string::npos; slash = path.find('/', slash + 1)) {
      // For "a/b/c" this removes the rows "a" and "a/b". A leaf left there would hide the new
      // node, because getValue returns an exact row before it looks below.
      auto removeLeaf = db.prepare("DELETE FROM nodes WHERE path = ?1");
      ok = removeLeaf.bindText(1, std::string_view(path).substr(0, slash)) && removeLeaf.run();
    }
    auto insert = db.prepare("INSERT INTO nodes(path, value) VALUES(?1, ?2)");
    for (const auto& [leafPath, leafValue] : leaves) {
      if (!ok) break;
      // The one prepared statement serves all leaves, and SQLite accepts new bindings only after a
      // reset.
      insert.reset();
      ok = insert.bindText(1, leafPath) && insert.bindText(2, leafValue) && insert.run();
    }
    // The commit is attempted only if every delete and insert succeeded.
    if (!ok || !transaction.commit()) return fail("the database refused the write: " + db.lastError());
    result.complete({});
  });
  return result;
}

// Looks for a leaf at the path itself, then for rows below it; writes keep a node from having
// both. A node with neither is no error: the result completes with `exists` false and no JSON.
Pending<DataSnapshot> EmbeddedCloudDatabase::getValue(const std::string& path) {
  std::vector<std::string> segments;
  if (auto refused = cloud::refusedKeyPath(path, "read", &segments)) return Pending<DataSnapshot>::failed(*refused);
  Pending<DataSnapshot> result;
  auto [location, version] = currentLocation();
  Store* store = store_.get();
  worker_.run([store, location = std::move(location), version, path, key = segments.back(), result] {
    auto fail = [&](std::string message) {
      log::warn("cloud database: read of '{}' failed: {}", cloud::printablePath(path), message);
      result.fail(std::move(message));
    };
    if (!location.usable) return fail(location.error);
    std::string openError;
    if (!openStore(*store, location, version, openError)) return fail(openError);
    sqlite::Database& db = store->db;
    DataSnapshot snapshot;
    snapshot.key = key;
    auto leaf = db.prepare("SELECT value FROM nodes WHERE path = ?1");
    if (!leaf.bindText(1, path)) return fail("the database refused the read");
    switch (leaf.step()) {
      case sqlite::StepResult::Row:
        snapshot.exists = true;
        // A leaf's text is handed back as stored, without parsing it again.
        snapshot.rawJsonValue = leaf.columnText(0);
        result.complete(std::move(snapshot));
        return;
      case sqlite::StepResult::Error:
        return fail("the database refused the read: " + db.lastError());
      case sqlite::StepResult::Done:
        break;
    }
    auto below = db.prepare(std::string("SELECT path, value FROM nodes WHERE ") + kBelow + " ORDER BY path");
    if (!below.bindText(1, path)) return fail("the database refused the read");
    Json tree = Json::object();
    for (;;) {
      sqlite::StepResult step = below.step();
      if (step == sqlite::StepResult::Done) break;
      if (step == sqlite::StepResult::Error) return fail("the database refused the read: " + db.lastError());
      const std::string full = below.columnText(0);
      std::string why;
      Json value = records::parseJson(below.columnText(1), &why);
      if (value.is_discarded()) {
        // One unreadable row fails the whole read, so the caller never takes a partial tree for
        // the complete node.
        return fail("a stored value at '" + cloud::printablePath(full) + "' is unreadable: " + why);
      }
      // Cuts off the path and its slash: reading "a/b", the row "a/b/y/z" is placed at "y/z".
      records::placeLeaf(tree, std::string_view(full).substr(path.size() + 1), std::move(value));
      snapshot.exists = true;
    }
    if (snapshot.exists) snapshot.rawJsonValue = records::dumpCompact(tree);
    result.complete(std::move(snapshot));
  });
  return result;
}

// `config_` is declared before `database_`, so it already holds the moved configuration when the
// database is built from it.
EmbeddedCloud::EmbeddedCloud(EmbeddedCloudConfig config)
    : config_(std::move(config)), database_(std::make_shared<EmbeddedCloudDatabase>(config_.dataDir, config_.worker)) {
  database_->setLocation(config_.databaseUrl);
}

EmbeddedCloud::~EmbeddedCloud() = default;

void EmbeddedCloud::checkDependencies(std::function<void(DependencyResult)> continuation) {
  DependencyResult result;
  result.faulted = config_.dependenciesMissing;
  result.status = config_.dependenciesMissing ? "UnavailableMissing" : "Available";
  // The check answers between frames, as the real libraries' check does.
  MainThread::post([alive = std::weak_ptr<int>(alive_), continuation = std::move(continuation), result] {
    // `alive_` goes away with the application, so a check still waiting then is dropped without
    // calling back.
    if (alive.lock() && continuation) continuation(result);
  });
}

// The caller shares ownership, so the database can outlive the application object.
std::shared_ptr<CloudDatabase> EmbeddedCloud::defaultDatabase() { return database_; }

void EmbeddedCloud::setDatabaseUrl(const std::string& url) { database_->setLocation(url); }

void EmbeddedCloud::drain() { database_->drain(); }

}  // namespace s3d
