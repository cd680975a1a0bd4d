/*
 * Sends log lines to stderr through spdlog and, in parallel, to any live LogCapture. write hands
 * the line to the captures first, whatever the threshold, and then prints it if its level is high
 * enough. The list of captures is guarded by one mutex and each capture's lines by its own, taken
 * in that order.
 */
#include "platform/log/Log.h"

#include "engine/log/LogCapture.h"
#include "engine/log/Printable.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace s3d::log {
namespace {

std::atomic<Level> gThreshold{Level::Info};
// Lets write and enabled see that no capture exists without taking the mutex.
std::atomic<int> gCaptureCount{0};

// A static inside a function is built on first use, so logging from another file's static
// constructor works.
std::mutex& capturesMutex() {
  static std::mutex m;
  return m;
}
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}

spdlog::logger& logger() {
  // Built once and never torn down, so lines written while the process
  // exits (static destructors) still have somewhere to go.
  static spdlog::logger* instance = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto* made = new spdlog::logger("snakes3d", sink);
    made->set_pattern("%H:%M:%S.%e %^%L%$ %v");
    // spdlog's own filter lets all levels through, leaving gThreshold as the only one.
    made->set_level(spdlog::level::trace);
    return made;
  }();
  return *instance;
}

spdlog::level::level_enum toSpd(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}

}  // namespace

void write(Level level, std::string_view line) {
  // Off is a threshold, not a level for lines; without this check it would pass any threshold.
  if (level == Level::Off) return;
  if (gCaptureCount.load() > 0) {
    std::lock_guard lock(capturesMutex());
    // Captures get the line as it was given, before control characters are escaped.
    for (LogCapture* capture : captures()) capture->add(level, line);
  }
  // One line in, one line out: a control character that came with outside
  // text (a folder, a name) is shown escaped rather than written to the
  // terminal, where it could split the line or forge another.
  if (level >= gThreshold.load()) logger().log(toSpd(level), "{}", printable(line));
}

// A live capture wants lines below the threshold too, so callers that ask first must not skip
// them.
bool enabled(Level level) { return level >= gThreshold.load() || gCaptureCount.load() > 0; }

Level threshold() { return gThreshold.load(); }
void setThreshold(Level level) { gThreshold.store(level); }

// Only the exact lower-case names match; otherwise `out` keeps its value.
bool parseLevel(std::string_view text, Level& out) {
  static constexpr std::pair<std::string_view, Level> names[] = {
      {"trace", Level::Trace}, {"debug", Level::Debug}, {"info", Level::Info},
      {"warn", Level::Warn},   {"error", Level::Error}, {"off", Level::Off}};
  for (const auto& [name, level] : names) {
    if (name == text) {
      out = level;
      return true;
    }
  }
  return false;
}

LogCapture::LogCapture() {
  std::lock_guard lock(capturesMutex());
  captures().push_back(this);
  ++gCaptureCount;
}

// Taking the mutex waits for a write that is still going through the list, so no write uses this
// capture after it is gone.
LogCapture::~LogCapture() {
  std::lock_guard lock(capturesMutex());
  auto& list = captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  --gCaptureCount;
}

void LogCapture::add(Level level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

// Returns a copy, which later lines do not change.
std::vector<CapturedLine> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock itself: count locks mutex_, which cannot be locked twice by one thread.
bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: "ab ab" counts once for "ab". An empty fragment matches each
// line.
int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const CapturedLine& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace s3d::log
