#include "platform/core/MainThread.h"

#include "engine/core/MainThreadQueue.h"

#include "platform/core/Time.h"

#include <algorithm>
#include <atomic>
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
  // The earliest due time of the work (kUntimed for work due at once, the
  // largest double when there is none), written under the mutex: a frame
  // that finds nothing due reads it alone, without the lock, and leaves the
  // queue as it is.
  std::atomic<double> earliestDue{std::numeric_limits<double>::infinity()};
  std::thread::id mainThread = std::this_thread::get_id();

  // Under the mutex.
  void noteDue(double due) {
    if (due < earliestDue.load(std::memory_order_relaxed)) earliestDue.store(due, std::memory_order_release);
  }
  void recomputeDue() {
    double earliest = std::numeric_limits<double>::infinity();
    for (const Posted& p : work) earliest = std::min(earliest, p.due);
    earliestDue.store(earliest, std::memory_order_release);
  }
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
  queue().noteDue(kUntimed);
}

void MainThread::postAt(double dueUnscaledTime, std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(queue().mutex);
  queue().work.push_back({std::move(work), dueUnscaledTime});
  queue().noteDue(dueUnscaledTime);
}

namespace {

bool isDue(double due, double now) { return due == kUntimed || now + 1e-9 >= due; }
bool isDue(const Posted& p, double now) { return isDue(p.due, now); }

}  // namespace

bool MainThread::isCurrent() { return std::this_thread::get_id() == queue().mainThread; }

namespace mainthread {

void adoptCurrentThread() { queue().mainThread = std::this_thread::get_id(); }

std::size_t runPosted() {
  const double now = Time::unscaledTime();
  // Nothing due (most frames: nothing posted, or a poll that waits for its
  // time): the queue stays as it is, as the walk below would leave it.
  if (!isDue(queue().earliestDue.load(std::memory_order_acquire), now)) return 0;
  std::vector<Posted> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().work);
    queue().recomputeDue();
  }
  // Work posted while this batch runs waits for the next frame; so does work
  // not yet due, posted again in its turn.
  std::size_t ran = 0;
  for (auto& p : batch) {
    if (isDue(p, now)) {
      p.work();
      ++ran;
    } else {
      std::lock_guard lock(queue().mutex);
      queue().work.push_back(std::move(p));
      queue().noteDue(queue().work.back().due);
    }
  }
  return ran;
}

bool onlyWaiting(double now) { return !isDue(queue().earliestDue.load(std::memory_order_acquire), now); }

void clear() {
  std::lock_guard lock(queue().mutex);
  queue().work.clear();
  queue().recomputeDue();
}

}  // namespace mainthread
}  // namespace s3d
