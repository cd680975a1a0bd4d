#include "platform/core/MainThread.h"

#include "engine/core/MainThreadQueue.h"

#include <mutex>
#include <thread>
#include <vector>

namespace s3d {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> work;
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
  queue().work.push_back(std::move(work));
}

bool MainThread::isCurrent() { return std::this_thread::get_id() == queue().mainThread; }

namespace mainthread {

void adoptCurrentThread() { queue().mainThread = std::this_thread::get_id(); }

std::size_t runPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().work);
  }
  // Work posted while this batch runs waits for the next frame.
  for (auto& w : batch) w();
  return batch.size();
}

void clear() {
  std::lock_guard lock(queue().mutex);
  queue().work.clear();
}

}  // namespace mainthread
}  // namespace s3d
