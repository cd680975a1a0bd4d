#include "backends/ServiceWorker.h"

#include <exception>
#include <utility>

#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"

namespace s3d {

ServiceWorker::ServiceWorker(std::string name, WorkerMode mode) : name_(std::move(name)), mode_(mode) {
  if (mode_ == WorkerMode::Thread) thread_ = std::thread([this] { loop(); });
}

ServiceWorker::~ServiceWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ServiceWorker::run(std::function<void()> job) {
  if (!job) return;
  if (mode_ == WorkerMode::Inline) {
    job();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ServiceWorker::drain() {
  if (mode_ == WorkerMode::Inline) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void ServiceWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      if (stopping_) return;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      // A job is our own code; nothing should throw, but a throw must not
      // take the game down with it.
      log::error("{}: a background job failed: {}", name_, e.what());
    } catch (...) {
      log::error("{}: a background job failed", name_);
    }
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

double dueIn(double seconds) { return Time::unscaledTime() + (seconds > 0 ? seconds : 0); }

void deliverAt(double dueUnscaledTime, std::function<void()> work) {
  if (!work) return;
  // The main thread knows when it is due, so an idle headless frame need
  // not run to find out.
  MainThread::postAt(dueUnscaledTime, std::move(work));
}

}  // namespace s3d
