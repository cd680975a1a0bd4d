// The background thread of one embedded service: it does the slow work
// (files, SQLite, the "network") so that the frame never waits for it, and
// hands results to the main thread with deliverAt. Jobs run one at a time,
// in the order they were given.
//
// Inline mode runs each job at once on the calling thread instead, which
// makes tests deterministic; results still reach the main thread through
// the posted-work queue, so a completion never runs inside its request.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace s3d {

enum class WorkerMode { Thread, Inline };

class ServiceWorker {
 public:
  ServiceWorker(std::string name, WorkerMode mode);
  // Runs the jobs still queued, then joins the thread.
  ~ServiceWorker();
  ServiceWorker(const ServiceWorker&) = delete;
  ServiceWorker& operator=(const ServiceWorker&) = delete;

  void run(std::function<void()> job);
  // Blocks until every job given so far has run (tests, shutdown).
  void drain();
  WorkerMode mode() const { return mode_; }

 private:
  void loop();

  std::string name_;
  WorkerMode mode_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The engine's unscaled clock plus a delay: when a result asked for now is
// due. Main thread only.
double dueIn(double seconds);

// Hands work to the main thread, to run at the first frame start at which
// the unscaled clock has reached `dueUnscaledTime`. Safe from any thread.
// Unscaled, so that a time scale of 0.1 (an interstitial awaited) or 0
// (paused) does not stretch the network's latency.
void deliverAt(double dueUnscaledTime, std::function<void()> work);

}  // namespace s3d
