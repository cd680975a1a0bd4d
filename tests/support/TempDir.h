// A fresh folder under the system's temporary folder for one test, removed
// afterwards even when an assertion ends the test early.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace s3d::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "s3d-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool made() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

}  // namespace s3d::testing
