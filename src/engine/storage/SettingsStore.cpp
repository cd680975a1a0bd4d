// Stored settings: one SQLite table of text keys and text values, or a map
// in memory when no file is open. StoredSettings (the scripts' face) and the
// engine's open/close below share one lock-guarded state.
#include "engine/storage/SettingsStore.h"

#include "engine/storage/DataDir.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/Sqlite.h"
#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"

#include <map>
#include <mutex>
#include <string>

namespace s3d::storage {
namespace {

struct State {
  std::mutex mutex;
  sqlite::Database db;
  sqlite::Statement hasKey;
  sqlite::Statement getValue;
  sqlite::Statement setValue;
  sqlite::Statement deleteValue;
  std::map<std::string, std::string, std::less<>> memory;
  // Whether the "settings are in memory" line has been written since the
  // last file was open; it is written once, not on every access.
  bool memoryNoted = false;

  bool persistent() const { return db.isOpen(); }

  void closeFile() {
    // Statements go first: the connection closes cleanly only without them.
    hasKey = {};
    getValue = {};
    setValue = {};
    deleteValue = {};
    db.close();
  }

  void noteMemory() {
    if (memoryNoted) return;
    memoryNoted = true;
    log::warn("stored settings: no settings file is open; settings are kept in memory for this run");
  }
};

// Never destroyed: scripts may touch the settings from static destructors at
// exit. Every write is already on disk when it returns, so nothing is lost.
State& state() {
  static State* instance = new State;
  return *instance;
}

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value TEXT NOT NULL"
    ") WITHOUT ROWID";

bool openLocked(State& s, const std::filesystem::path& dataDir) {
  s.closeFile();
  s.memory.clear();

  std::string why;
  if (!ensureDataDir(dataDir, &why)) {
    log::error("stored settings: {}; settings are kept in memory for this run", why);
    s.memoryNoted = true;
    return false;
  }
  std::filesystem::path file = dataDir / kSettingsFileName;
  DatabaseFileResult opened = openDatabaseFile(s.db, file, "stored settings");
  if (!opened.opened) {
    log::error("stored settings: {}; settings are kept in memory for this run", opened.error);
    s.memoryNoted = true;
    return false;
  }
  bool ok = true;
  // FULL: a commit returns only after the journal and the database are
  // synced, which is what "durable when it returns" promises the scripts.
  ok = ok && s.db.exec("PRAGMA synchronous = FULL");
  // A read-only file keeps its values readable; the schema is only made
  // when it is missing.
  if (opened.readOnly) {
    sqlite::Statement exists = s.db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'");
    ok = ok && sqlite::queryInt64(exists).has_value();
  } else {
    ok = ok && s.db.exec(kSchema);
  }
  if (ok) {
    s.hasKey = s.db.prepare("SELECT 1 FROM settings WHERE key = ?1");
    s.getValue = s.db.prepare("SELECT value FROM settings WHERE key = ?1");
    s.setValue = s.db.prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2)"
        " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    s.deleteValue = s.db.prepare("DELETE FROM settings WHERE key = ?1");
    ok = s.hasKey && s.getValue && s.setValue && s.deleteValue;
  }
  if (!ok) {
    // Leave a file we cannot read alone: it may be the player's settings
    // from a newer build, or repairable by hand.
    log::error("stored settings: cannot use '{}'; settings are kept in memory for this run", file.string());
    s.closeFile();
    s.memoryNoted = true;
    return false;
  }
  s.memoryNoted = false;
  if (opened.readOnly) {
    log::warn("stored settings: '{}' is read-only; its values are read, but changes will not be kept", file.string());
  } else {
    log::info("stored settings: using '{}'", file.string());
  }
  return true;
}

// Why the last write on this thread answered false; empty after one that
// answered true. Per thread, since backends write from their workers.
thread_local std::string tWriteError;

constexpr const char* kNoFileReason = "no settings file is open";

bool writeFailed(State& s) {
  tWriteError = fmt::format("the settings file '{}' refused the write: {}", s.db.file().string(), s.db.lastError());
  return false;
}

// One write in its own immediate transaction: either it is on disk when this
// answers true, or nothing changed.
bool writeLocked(State& s, sqlite::Statement& statement, std::string_view key, const std::string_view* value) {
  sqlite::Transaction transaction(s.db);
  if (!transaction.active()) return writeFailed(s);
  bool ok = statement.bindText(1, key);
  if (value != nullptr) ok = ok && statement.bindText(2, *value);
  ok = ok && statement.run();
  if (!ok) {
    writeFailed(s);
    statement.reset();
    statement.clearBindings();
    return false;
  }
  statement.reset();
  statement.clearBindings();
  if (!transaction.commit()) return writeFailed(s);
  tWriteError.clear();
  return true;
}

}  // namespace

bool openStoredSettings(const std::filesystem::path& dataDir) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return openLocked(s, dataDir);
}

void closeStoredSettings() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.persistent()) log::info("stored settings: closing '{}'", s.db.file().string());
  s.closeFile();
  s.memory.clear();
  s.memoryNoted = false;
}

bool storedSettingsPersistent() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.persistent();
}

int storedSettingsSynchronous() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.persistent()) return -1;
  sqlite::Statement pragma = s.db.prepare("PRAGMA synchronous");
  return static_cast<int>(sqlite::queryInt64(pragma).value_or(-1));
}

std::filesystem::path storedSettingsFile() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.persistent() ? s.db.file() : std::filesystem::path();
}

}  // namespace s3d::storage

namespace s3d {

using storage::State;
using storage::state;

bool StoredSettings::has(std::string_view key) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.persistent()) {
    s.noteMemory();
    return s.memory.find(key) != s.memory.end();
  }
  bool found = s.hasKey.bindText(1, key) && s.hasKey.step() == sqlite::StepResult::Row;
  s.hasKey.reset();
  s.hasKey.clearBindings();
  return found;
}

std::string StoredSettings::getString(std::string_view key, std::string_view fallback) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.persistent()) {
    s.noteMemory();
    auto it = s.memory.find(key);
    return it != s.memory.end() ? it->second : std::string(fallback);
  }
  std::string result(fallback);
  if (s.getValue.bindText(1, key) && s.getValue.step() == sqlite::StepResult::Row) {
    result = s.getValue.columnText(0);
  }
  s.getValue.reset();
  s.getValue.clearBindings();
  return result;
}

bool StoredSettings::setString(std::string_view key, std::string_view value) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.persistent()) {
    s.noteMemory();
    auto it = s.memory.find(key);
    if (it != s.memory.end()) {
      it->second = std::string(value);
    } else {
      s.memory.emplace(std::string(key), std::string(value));
    }
    storage::tWriteError = storage::kNoFileReason;
    return false;  // kept for the run, but not durable
  }
  return storage::writeLocked(s, s.setValue, key, &value);
}

bool StoredSettings::deleteKey(std::string_view key) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.persistent()) {
    s.noteMemory();
    auto it = s.memory.find(key);
    if (it != s.memory.end()) s.memory.erase(it);
    storage::tWriteError = storage::kNoFileReason;
    return false;  // gone for the run, but not durably
  }
  return storage::writeLocked(s, s.deleteValue, key, nullptr);
}

std::string StoredSettings::lastWriteError() { return storage::tWriteError; }

}  // namespace s3d
