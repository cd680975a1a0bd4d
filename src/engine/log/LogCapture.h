// Captures log lines for tests: while a LogCapture lives, every line written
// at any level is also kept in memory, whatever the threshold for output.
#pragma once

#include "platform/log/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace s3d::log {

struct CapturedLine {
  Level level;
  std::string text;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedLine> lines() const;
  // True when some captured line contains the fragment.
  bool contains(std::string_view fragment) const;
  // How many captured lines contain the fragment.
  int count(std::string_view fragment) const;
  void clear();

  // Called by the log for every written line.
  void add(Level level, std::string_view text);

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedLine> lines_;
};

}  // namespace s3d::log
