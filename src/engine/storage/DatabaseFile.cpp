#include "engine/storage/DatabaseFile.h"

#include "platform/log/Log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace s3d::storage {
namespace fs = std::filesystem;
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// rename() that fails with EEXIST instead of replacing the target.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link also refuses an
  // existing target.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int saved = errno;
    ::unlink(to.c_str());
    errno = saved;
    return false;
  }
  return true;
}

enum class Health { Good, Damaged, Unknown };

// SQLite's quick check, through the raw API so that a damaged file gives
// one line of ours rather than the wrapper's failure lines.
Health checkHealth(sqlite::Database& db, std::string& why) {
  sqlite3* handle = db.handle();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
  std::string answer;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      answer = text != nullptr ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK) why = sqlite3_errmsg(handle);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_OK) {
    if (answer == "ok") return Health::Good;
    why = "the quick check found: " + answer;
    return Health::Damaged;
  }
  const int primary = rc & 0xFF;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return Health::Damaged;
  return Health::Unknown;
}

}  // namespace

fs::path moveAsideNumbered(const fs::path& file, std::string_view suffix, std::string* error) {
  constexpr int kMaxNumber = 1000;
  constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
  auto exists = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
  };
  auto with = [](fs::path p, std::string_view tail) {
    p += std::string(tail);
    return p;
  };
  for (int n = 1; n <= kMaxNumber; ++n) {
    fs::path target = with(file, suffix);
    if (n > 1) target = with(target, fmt::format(".{}", n));
    bool taken = exists(target);
    for (const char* companion : kCompanions) taken = taken || exists(with(target, companion));
    if (taken) continue;
    // The journal belongs to the damaged file; left behind, SQLite would
    // play it back into the fresh one. It goes first: once the file's name
    // is free, another process may start a fresh file there at once, and a
    // journal moved after that would be the fresh file's own.
    for (const char* companion : kCompanions) {
      const fs::path from = with(file, companion);
      if (!exists(from)) continue;
      if (!renameNoReplace(from, with(target, companion))) {
        log::warn("storage: cannot move '{}' to '{}': {}", from.string(), with(target, companion).string(),
                  std::strerror(errno));
      }
    }
    if (!renameNoReplace(file, target)) {
      if (errno == EEXIST) continue;
      if (error != nullptr) *error = fmt::format("cannot move it to '{}': {}", target.string(), std::strerror(errno));
      return {};
    }
    return target;
  }
  if (error != nullptr) *error = fmt::format("every set-aside name up to {} is taken", kMaxNumber);
  return {};
}

namespace {

// Whether the open descriptor and the name still stand for one file.
bool namesSameFile(int fd, const fs::path& file) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// A descriptor closed on scope exit.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

DatabaseFileResult openDatabaseFile(sqlite::Database& db, const fs::path& file, std::string_view what) {
  DatabaseFileResult result;
  auto fail = [&](std::string why) {
    db.close();
    result.error = std::move(why);
    return result;
  };
  // Twice at most: the file as found, then the fresh one after a move. A
  // file moved by another process between our open and our lock is opened
  // again without counting; a few rounds bound that.
  int attempt = 0;
  for (int round = 0; attempt < 2 && round < 8; ++round) {
    // Our own descriptor first, without blocking (a FIFO would block a
    // reader for ever): it tells what is in the way, and it pins the very
    // file that SQLite is about to check, for the move below.
    Fd found;
    int openErrno = 0;
    if (file != ":memory:") {
      found.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      openErrno = found.fd < 0 ? errno : 0;
      struct stat st {};
      if (found.fd >= 0 && ::fstat(found.fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        return fail(
            fmt::format("'{}' is {}, not a database file; it is left alone", file.string(), kindOf(st.st_mode)));
      }
      if (found.fd < 0 && openErrno == EISDIR) {
        return fail(fmt::format("'{}' is a folder, not a database file; it is left alone", file.string()));
      }
    }
    // Checked under a shared lock that a move waits for: SQLite finds a
    // file's journal by name, so a connection still open on a file that
    // has been moved aside would take the fresh file's journal for its own
    // and play it back into the damaged one.
    if (found.fd >= 0) {
      ::flock(found.fd, LOCK_SH);
      if (!namesSameFile(found.fd, file)) continue;
    }
    if (!db.open(file)) return fail(fmt::format("cannot open '{}'", file.string()));
    std::string why;
    const Health health = checkHealth(db, why);
    if (health == Health::Good) {
      result.opened = true;
      result.readOnly = sqlite3_db_readonly(db.handle(), "main") == 1;
      return result;
    }
    db.close();
    if (health == Health::Unknown) return fail(fmt::format("cannot read '{}': {}", file.string(), why));
    if (attempt > 0) return fail(fmt::format("'{}' is still damaged after a fresh start: {}", file.string(), why));
    if (found.fd < 0) {
      return fail(fmt::format("'{}' is damaged ({}) and cannot be moved aside: {}", file.string(), why,
                              std::strerror(openErrno)));
    }

    // Another process may be repairing the same file at once: under an
    // exclusive lock on the damaged file (which waits for every check of it
    // to end), move it only while its name still names it, so a fresh file
    // another process has started is never taken for it.
    ::flock(found.fd, LOCK_EX);
    const bool same = namesSameFile(found.fd, file);
    std::string moveError;
    fs::path aside;
    if (same) aside = moveAsideNumbered(file, kDamagedSuffix, &moveError);
    ::flock(found.fd, LOCK_UN);
    if (same && aside.empty()) {
      return fail(fmt::format("'{}' is damaged ({}) and cannot be moved aside: {}", file.string(), why, moveError));
    }
    if (same) {
      result.setAside = aside;
      log::error("{}: '{}' was damaged ({}); it is kept as '{}' and a fresh file is started", what, file.string(),
                 why, aside.string());
    }
    ++attempt;
  }
  return fail(fmt::format("cannot open '{}'", file.string()));
}

}  // namespace s3d::storage
