// A small size-limited file system for one test, to see what a full disk or
// a read-only one does to the program's files: a tmpfs mounted over a fresh
// folder, in a mount namespace of the test's own process when it can make
// one (CTest runs each case in its own process, so nothing outlives it).
// Needs root; elsewhere available() is false and whyNot() says why, for a
// skip with a clear reason.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace s3d::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes) : dir_("s3d-smallfs") {
    if (!dir_.made()) {
      why_ = "no temporary folder";
      return;
    }
    if (::geteuid() != 0) {
      why_ = "mounting a size-limited file system needs root";
      return;
    }
    // A private mount namespace, so a failed test leaves no mount behind.
    if (::unshare(CLONE_NEWNS) == 0) {
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    options_ = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options_.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool available() const { return mounted_; }
  const std::string& whyNot() const { return why_; }
  const std::filesystem::path& path() const { return dir_.path(); }

  // Read-only or writable again, for everyone, root included.
  bool setReadOnly(bool readOnly) {
    const unsigned long flags = readOnly ? (MS_REMOUNT | MS_RDONLY) : static_cast<unsigned long>(MS_REMOUNT);
    return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options_.c_str()) == 0;
  }

  // Takes every free byte with a filler file; free() gives them back.
  void fill() {
    const std::filesystem::path filler = dir_.path() / ".filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::vector<char> block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    ::close(fd);
  }
  void free() {
    std::error_code ignored;
    std::filesystem::remove(dir_.path() / ".filler", ignored);
  }

 private:
  TempDir dir_;
  std::string options_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace s3d::testing
