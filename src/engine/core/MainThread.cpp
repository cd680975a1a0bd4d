#include "platform/core/MainThread.h"

#include "engine/core/MainThreadQueue.h"

#include "platform/core/Time.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace s3d {
namespace {

constexpr double kUntimed = -std::numeric_limits<double>::infinity();

struct Posted {
  std::function<void()> work;
  double due = kUntimed;  // unscaled time
};

struct Queue {
  std::mutex mutex;
  std::vector<Posted> work;
  std::thread::id mainThread = std::this_thread::get_id();
};

Queue& queue() {
  static auto* q = new Queue();
  return *q;
}

}  // namespace

void MainThread::post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(queue().mutex);
  queue().work.push_back({std::move(work), kUntimed});
}

void MainThread::postAt(double dueUnscaledTime, std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(queue().mutex);
  queue().work.push_back({std::move(work), dueUnscaledTime});
}

namespace {

bool isDue(const Posted& p, double now) { return p.due == kUntimed || now + 1e-9 >= p.due; }

}  // namespace

bool MainThread::isCurrent() { return std::this_thread::get_id() == queue().mainThread; }

namespace mainthread {

void adoptCurrentThread() { queue().mainThread = std::this_thread::get_id(); }

std::size_t runPosted() {
  std::vector<Posted> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().work);
  }
  // Work posted while this batch runs waits for the next frame; so does work
  // not yet due, posted again in its turn.
  const double now = Time::unscaledTime();
  std::size_t ran = 0;
  for (auto& p : batch) {
    if (isDue(p, now)) {
      p.work();
      ++ran;
    } else {
      std::lock_guard lock(queue().mutex);
      queue().work.push_back(std::move(p));
    }
  }
  return ran;
}

bool onlyWaiting(double now) {
  std::lock_guard lock(queue().mutex);
  return std::none_of(queue().work.begin(), queue().work.end(), [now](const Posted& p) { return isDue(p, now); });
}

void clear() {
  std::lock_guard lock(queue().mutex);
  queue().work.clear();
}

}  // namespace mainthread
}  // namespace s3d
