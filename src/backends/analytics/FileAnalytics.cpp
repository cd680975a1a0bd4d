/*
 * Turns events into JSON lines held in memory and appends them to a file in batches. logEvent()
 * adds to lines_, flush() takes the whole list and hands it to the worker, and a batch that could
 * not be written comes back through keepForLater(). The mutex guards lines_ and warnedNoFile_, and
 * is not held during file work.
 */
#include "backends/analytics/FileAnalytics.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/files/OwnedFile.h"
#include "platform/log/Log.h"

namespace s3d {
namespace {

// Both parts come from one clock reading: 1700000000045 ms leaves 45, padded to "045". gmtime_r
// fills a local struct, so concurrent callers share no buffer.
std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03}Z", text, millis);
}

// One flush is one append of whole lines under the file's lock, so that
// several processes on one data folder never interleave their events, and
// a torn line an earlier writer left is cut off before the first new one.
bool append(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  // A failure here is not reported on its own, since opening the file then fails and gives the
  // reason.
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  std::string why;
  const int fd = files::openForAppend(file, 0644, why);
  if (fd < 0) {
    log::warn("analytics: {} event(s) could not be written: {}; kept for the next flush", lines.size(), why);
    return false;
  }
  std::size_t cut = 0;
  const bool ok = files::appendLines(fd, text, why, &cut);
  ::close(fd);
  if (cut > 0) {
    log::warn("analytics: a torn last line of {} byte(s) in {} was cut off", cut, file.string());
  }
  if (!ok) {
    log::warn("analytics: {} event(s) could not be written to {}: {}; kept for the next flush", lines.size(),
              file.string(), why);
  }
  return ok;
}

}  // namespace

FileAnalytics::FileAnalytics(FileAnalyticsConfig config)
    : config_(std::move(config)), worker_("analytics", config_.worker) {}

// The drain must come before the count, because a failed last append puts its events back into
// lines_.
FileAnalytics::~FileAnalytics() {
  flush();
  worker_.drain();
  std::lock_guard lock(mutex_);
  if (!lines_.empty() && !config_.file.empty()) {
    log::warn("analytics: {} event(s) could not be written before the end and are lost", lines_.size());
  }
}

bool FileAnalytics::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
  if (name.empty()) {
    log::warn("analytics: an event without a name was dropped");
    return false;
  }
  // The ordered type keeps time, name and params in this sequence. Line breaks inside values are
  // escaped by the dump, so an event stays on one line.
  nlohmann::ordered_json event;
  event["time"] = utcNow();
  event["name"] = name;
  // Set up front so that an event without parameters still carries an empty object.
  event["params"] = nlohmann::ordered_json::object();
  for (const auto& [key, value] : parameters) event["params"][key] = value;
  // Text that is not UTF-8 is replaced rather than refused: the event counts.
  std::string line = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  return true;
}

void FileAnalytics::flush() {
  std::vector<std::string> batch;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the queue under the lock, so two flushes never take the same event.
    batch.swap(lines_);
    if (batch.empty()) return;
    if (config_.file.empty()) {
      if (!warnedNoFile_) log::info("analytics: no events file; flushed events are dropped");
      warnedNoFile_ = true;
      return;
    }
  }
  // The lock is released by now: in inline mode the job runs right here, and keepForLater() locks
  // the same mutex.
  worker_.run([this, batch = std::move(batch)]() mutable {
    if (!append(config_.file, batch)) keepForLater(std::move(batch));
  });
}

void FileAnalytics::keepForLater(std::vector<std::string> batch) {
  std::lock_guard lock(mutex_);
  // Older than anything queued since: they go first.
  batch.insert(batch.end(), std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
  lines_ = std::move(batch);
  // The front holds the oldest events: 9990 returned plus 30 newer make 10020, so the first 20 go.
  if (lines_.size() > kMaxKeptEvents) {
    const std::size_t dropped = lines_.size() - kMaxKeptEvents;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(dropped));
    log::warn("analytics: the events file has not taken events for a while; the {} oldest were dropped", dropped);
  }
}

// Events in a batch already handed to the worker are not counted, unless they come back.
std::size_t FileAnalytics::queued() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

void FileAnalytics::drain() { worker_.drain(); }

}  // namespace s3d
