/*
 * Opens, reads, appends to and replaces regular files through POSIX calls, turning errno values
 * into sentences in `why`. The target is opened with O_NOFOLLOW and O_NONBLOCK, and keepIfRegular
 * then checks the open descriptor rather than the path, so the thing checked is the thing used.
 * Whole-file writes build a temporary neighbour, flush it and rename it into place, while appends
 * work in place under a lock and rely on the file ending in a newline. Descriptors from
 * openForRead and openForAppend belong to the caller, who must close them.
 */
#include "engine/files/OwnedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace s3d::files {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Empty means a regular file; callers test for that rather than comparing text. The S_ISLNK case
// is reached only with a mode from lstat, since fstat describes an opened file.
std::string kindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

std::string refused(const std::filesystem::path& path, const std::string& kind) {
  return fmt::format("\"{}\" is {}, not a regular file; refused", path.string(), kind);
}

// The reason an open failed, naming what is in the way when that is why.
std::string openFailure(const std::filesystem::path& path, int error) {
  // These errors can come from the kind of thing at the path: O_NOFOLLOW on a symbolic link gives
  // ELOOP, a socket gives ENXIO, and a folder opened for writing gives EISDIR. If the path has
  // since gone or become a regular file, the kind is empty and the plain errno text below is used.
  if (error == ELOOP || error == ENXIO || error == EISDIR || error == EWOULDBLOCK) {
    std::string kind = describeNonRegular(path);
    if (!kind.empty()) return refused(path, kind);
  }
  return fmt::format("cannot open \"{}\": {}", path.string(), errnoText(error));
}

// A descriptor known to be a regular file, or -1 (closed) with `why`.
int keepIfRegular(int fd, const std::filesystem::path& path, std::string& why) {
  // On success the same descriptor comes back, still open; on failure it is already closed, so
  // callers must not close it again. The reason is composed before close, which could overwrite
  // errno.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = fmt::format("cannot examine \"{}\": {}", path.string(), errnoText(errno));
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    why = refused(path, kindOf(info.st_mode));
    ::close(fd);
    return -1;
  }
  // Blocking again: a regular file never waits, and later reads and writes
  // should not come back short for no reason.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Writes all the bytes or fails with `error` set. Some bytes may already be in the file on
// failure, so each caller has to undo them: appendLines truncates, writeThroughTemporary unlinks.
bool writeAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    // A write of zero bytes sets no errno and makes no progress; treating it as a full disk keeps
    // the loop from spinning for ever.
    if (n == 0) {
      error = ENOSPC;
      return false;
    }
    // A write may take fewer bytes than asked: of 10 bytes with 4 taken, the next turn writes the
    // other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Flushes a folder's entries (a rename in it) to the disk; best effort.
void syncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder and is opened
  // as ".".
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Renames without ever replacing an existing file: EEXIST when the name is
// taken. Falls back to a hard link and an unlink where the file system
// cannot rename that way.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Returns 0 or the errno, so callers can tell a taken name from a real failure.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // Only these errors mean that this kind of rename is not available here; others, EEXIST among
  // them, are the answer itself. link also fails with EEXIST on a taken name, so the fallback
  // keeps the no-replace rule.
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// FILE + suffix for the first, then FILE + suffix + ".N", as the save's
// backups are numbered.
std::filesystem::path setAsideCandidate(const std::filesystem::path& file, std::string_view suffix, int n) {
  // n counts from 1: with the suffix ".bad", "save" becomes "save.bad" for 1 and "save.bad.2" for
  // 2.
  return n == 1 ? fmt::format("{}{}", file.string(), suffix) : fmt::format("{}{}.{}", file.string(), suffix, n);
}

}  // namespace

std::string describeNonRegular(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at a symbolic link itself, where stat would report on its target. Any lstat
  // failure gives an empty answer, not just a missing file, so empty is no proof that the path can
  // be used.
  if (::lstat(path.c_str(), &info) != 0) return {};
  return kindOf(info.st_mode);
}

int openForRead(const std::filesystem::path& path, std::string& why) {
  // Opening a folder read-only succeeds, so it is keepIfRegular that turns it away here. O_NOCTTY
  // stops a terminal at the path from becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = openFailure(path, errno);
    return -1;
  }
  return keepIfRegular(fd, path, why);
}

bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& why, std::size_t maxBytes,
                   bool* missing) {
  // Both results are reset first, so nothing from an earlier call survives a failure. Once reading
  // has begun, a failure can leave part of the file in `out`; only a true return makes it usable.
  out.clear();
  if (missing) *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // errno has to be read before openFailure, whose own lstat may change it.
    if (missing) *missing = errno == ENOENT;
    why = openFailure(path, errno);
    return false;
  }
  if (keepIfRegular(fd, path, why) < 0) return false;
  struct stat info {};
  // Turns a large file away before any of it is read. The size is only a first check, as the file
  // can grow while it is being read; the loop below counts the real bytes.
  if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > maxBytes) {
    why = fmt::format("\"{}\" is larger than {} bytes", path.string(), maxBytes);
    ::close(fd);
    return false;
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = fmt::format("cannot read \"{}\": {}", path.string(), errnoText(errno));
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // Checked before appending, so `out` never exceeds maxBytes; a file of exactly maxBytes is
    // accepted.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      why = fmt::format("\"{}\" is larger than {} bytes", path.string(), maxBytes);
      ::close(fd);
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

int openForAppend(const std::filesystem::path& path, mode_t mode, std::string& why) {
  // Read access too: the torn-line check reads the file's end. With
  // O_NONBLOCK a FIFO opens at once, to be refused by the check below.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    why = openFailure(path, errno);
    return -1;
  }
  return keepIfRegular(fd, path, why);
}

bool appendLines(int fd, std::string_view lines, std::string& why, std::size_t* cutBytes) {
  if (cutBytes) *cutBytes = 0;
  // Waits until the lock is free; a signal only restarts the wait. flock is advisory, so it holds
  // back only writers that take it too.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      why = fmt::format("cannot lock the file: {}", errnoText(errno));
      return false;
    }
  }
  // Releases the lock on each return below. The descriptor stays open, as it is the caller's.
  struct Unlock {
    int fd;
    ~Unlock() { ::flock(fd, LOCK_UN); }
  } unlock{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = fmt::format("cannot examine the file: {}", errnoText(errno));
    return false;
  }
  // `size` is the length to go back to if the write fails, so it has to be read after the lock is
  // held, when no other locking writer can change it.
  off_t size = info.st_size;
  // A last line without its newline is what a writer stopped by a full disk
  // or a kill left: it is no event, and the next one must not join it.
  if (size > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
      // Looks backwards for the last newline, a block at a time. For "abc\nde" (6 bytes) keep
      // starts at 5, the newline is found at index 3, keep becomes 4 and 2 bytes are cut. A file
      // with no newline at all ends with keep at 0 and is emptied.
      off_t keep = size - 1;
      std::vector<char> block(4096);
      bool found = false;
      while (keep > 0 && !found) {
        // With keep at 10000 the blocks start at 5904, then 1808, then 0, the last one being only
        // 1808 bytes long.
        const off_t from = keep > static_cast<off_t>(block.size()) ? keep - static_cast<off_t>(block.size()) : 0;
        const ssize_t n = ::pread(fd, block.data(), static_cast<std::size_t>(keep - from), from);
        if (n <= 0) break;
        for (ssize_t i = n - 1; i >= 0; --i) {
          if (block[static_cast<std::size_t>(i)] == '\n') {
            keep = from + i + 1;
            found = true;
            break;
          }
        }
        if (!found) keep = from;
      }
      if (::ftruncate(fd, keep) != 0) {
        why = fmt::format("cannot cut off a torn last line: {}", errnoText(errno));
        return false;
      }
      if (cutBytes) *cutBytes = static_cast<std::size_t>(size - keep);
      // The cut is now part of the starting point, so a failed write below does not bring the torn
      // piece's length back.
      size = keep;
    }
  }
  int error = 0;
  if (!writeAll(fd, lines, error)) {
    // Take back what did go in, so that the file still ends on a whole line.
    const bool restored = ::ftruncate(fd, size) == 0;
    why = fmt::format("{}{}", errnoText(error),
                      restored ? "" : "; a torn line is left for the next append to cut off");
    return false;
  }
  return true;
}

namespace {

// The temporary write of both whole-file writes: `replace` renames over
// what is there, else only into a free name.
bool writeThroughTemporary(const std::filesystem::path& path, std::string_view bytes, mode_t mode, bool replace,
                           std::string& why, bool& taken) {
  taken = false;
  // A rename would replace a symbolic link or a FIFO without complaint, so the kind is checked
  // first. A missing file gives an empty kind and passes.
  if (std::string kind = describeNonRegular(path); !kind.empty()) {
    why = refused(path, kind);
    return false;
  }
  // Shared by all threads, so two calls in one process get different numbers, while the process id
  // separates processes.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = path.parent_path();
  const std::string base = path.filename().string();
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The temporary sits in the target's folder because rename cannot cross file systems. For
    // "token" in process 4242 the first name is ".token.tmp-4242-0". O_EXCL refuses a name left by
    // an earlier process with the same id, and the next number is tried.
    temporary = folder / fmt::format(".{}.tmp-{}-{}", base, ::getpid(), counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    why = fmt::format("cannot open \"{}\" for writing: {} (no temporary file could be made next to it)",
                      path.string(), errnoText(errno));
    return false;
  }
  int error = 0;
  // The mode given to open is narrowed by the umask, so fchmod sets it exactly. Each step runs
  // only if the one before succeeded, which keeps the first error.
  bool ok = ::fchmod(fd, mode) == 0 || (error = errno, false);
  ok = ok && writeAll(fd, bytes, error);
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  ok = ok && (::fsync(fd) == 0 || (error = errno, false));
  // close can report a late write error, so it counts as a failure, but it does not replace an
  // earlier error.
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok) {
    if (replace) {
      if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
      }
    } else if ((error = renameNoReplace(temporary, path)) != 0) {
      ok = false;
      taken = error == EEXIST;
    }
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    why = taken ? fmt::format("\"{}\" was made meanwhile by another writer", path.string())
                : fmt::format("cannot write \"{}\": {}; the old file is unchanged", path.string(), errnoText(error));
    return false;
  }
  // Runs after the rename because it is the folder's entry that is flushed here. Its failure is
  // not reported, as the new file is already in place.
  syncFolder(folder);
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& why) {
  bool taken = false;
  return writeThroughTemporary(path, bytes, mode, true, why, taken);
}

bool writeNewFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& why,
                            bool& taken) {
  return writeThroughTemporary(path, bytes, mode, false, why, taken);
}

std::filesystem::path setAsideName(const std::filesystem::path& file, std::string_view suffix) {
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path candidate = setAsideCandidate(file, suffix, n);
    struct stat info {};
    // lstat counts a dangling symbolic link as taken. Only ENOENT proves a name free; after any
    // other error the search moves on. The name is not reserved, so use setAside when the move
    // itself must not collide.
    if (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}

bool setAside(const std::filesystem::path& file, std::string_view suffix, std::filesystem::path& keptAs,
              std::string& why) {
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path candidate = setAsideCandidate(file, suffix, n);
    // The rename is itself the test for a free name, which leaves no gap between looking and
    // moving. Only EEXIST leads to the next number; any other error would not be cured by another
    // name.
    const int error = renameNoReplace(file, candidate);
    if (error == 0) {
      keptAs = std::move(candidate);
      syncFolder(file.parent_path());
      return true;
    }
    if (error != EEXIST) {
      why = fmt::format("cannot set \"{}\" aside: {}", file.string(), errnoText(error));
      return false;
    }
  }
  why = fmt::format("every set-aside name of \"{}\" is taken", file.string());
  return false;
}

bool ensureMode(const std::filesystem::path& path, mode_t mode, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = openFailure(path, errno);
    return false;
  }
  if (keepIfRegular(fd, path, why) < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits: 0100644
  // becomes 0644, which differs from 0600 and is changed. fchmod acts on the file already checked,
  // whatever the path names by now.
  if (ok && (info.st_mode & 07777) != mode) ok = ::fchmod(fd, mode) == 0;
  if (!ok) why = fmt::format("cannot set the permissions of \"{}\": {}", path.string(), errnoText(errno));
  ::close(fd);
  return ok;
}

}  // namespace s3d::files
