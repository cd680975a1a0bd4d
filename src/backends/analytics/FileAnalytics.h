// Our own analytics service: custom events are queued in memory and, when
// flushed, appended to a file as JSON lines, one event a line:
//   {"time":"2025-01-31T12:00:00.123Z","name":"PLAYER_SELECTION","params":{"PlayerChar":"bird"}}
// The appending runs on the service's worker thread; each flush is one
// append under the file's lock, so that processes sharing the file never
// merge two events on one line, and a torn last line (a full disk, a kill)
// is cut off before the next append. A FIFO, device or folder in the file's
// place is refused at once with a log line. Events a flush could not write
// (a full disk) stay queued for the next one, up to kMaxKeptEvents. Events
// still queued when the service goes away are written then.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "backends/ServiceWorker.h"
#include "platform/services/Analytics.h"

namespace s3d {

struct FileAnalyticsConfig {
  // The events file; empty keeps events in memory only (they are dropped
  // at a flush, with one log line).
  std::filesystem::path file;
  WorkerMode worker = WorkerMode::Thread;
};

namespace analyticsfile {
inline constexpr const char* kFileName = "analytics.jsonl";
}

class FileAnalytics final : public Analytics {
 public:
  explicit FileAnalytics(FileAnalyticsConfig config);
  ~FileAnalytics() override;

  bool logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override;
  void flush() override;

  std::size_t queued() const;
  // Waits until every flush asked for has reached the file (tests).
  void drain();

 static constexpr std::size_t kMaxKeptEvents = 10000;

 private:
  void keepForLater(std::vector<std::string> batch);

  FileAnalyticsConfig config_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  bool warnedNoFile_ = false;
  // Last: destroyed first, so pending appends finish while the rest lives.
  ServiceWorker worker_;
};

}  // namespace s3d
