/*
 * Each directory call becomes a Job. submit() runs it on the spot when there is no worker thread,
 * and otherwise queues it for work(). A request's job hands its result to post(), which parks the
 * answer and raises the eventfd so that deliver() can call it on the loop's thread. One mutex
 * guards jobs_, answers_ and stopping_, and it is not held while a job or an answer runs. The loop
 * reads the directory's state from the atomics that note() fills, not from the directory itself.
 */
#include "server/src/DirectoryQueue.h"

#include "platform/log/Log.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace s3d::server {

DirectoryQueue::DirectoryQueue(std::shared_ptr<RoomDirectory> directory) : directory_(std::move(directory)) {
  note(*directory_);
  // With no worker started, threaded() stays false and each request is answered before its call
  // returns.
  if (!directory_->waitsOnNetwork()) return;
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    // Without a way to wake the loop the answers still come, on its next pump.
    log::warn("room directory: no wake-up for the loop ({}); answers wait for its next pump", std::strerror(errno));
  }
  worker_ = std::thread([this] { work(); });
}

DirectoryQueue::~DirectoryQueue() {
  if (threaded()) {
    {
      // Set under the mutex, or the worker could test the flag, miss the change and then sleep
      // through the notify.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  // Closed only after the join, because the last jobs may still write to it through post().
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void DirectoryQueue::note(const RoomDirectory& d) {
  available_.store(d.available(), std::memory_order_relaxed);
  rebuildDue_.store(d.rebuildDue(), std::memory_order_relaxed);
}

bool DirectoryQueue::submit(Job job, bool answered) {
  if (!threaded()) {
    job.run(*directory_);
    note(*directory_);
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    // The limit counts all waiting jobs but refuses only requests with an answer: at 4096 waiting,
    // a join is turned away while an update still goes in as number 4097.
    if (answered && jobs_.size() >= kMaxWaitingRequests) return false;
    if (job.refreshPart != kNotARefresh) {
      // Only the newest refresh of the same rooms matters; the place of the
      // newer one keeps it behind every update the loop made before it.
      const long part = job.refreshPart;
      // With parts 0, 1 and 2 waiting, a new part 1 removes only the old part 1, and a whole
      // refresh removes all three. A part leaves a waiting whole refresh alone, and a refresh
      // already running has left the queue.
      jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                 [part](const Job& j) {
                                   return j.refreshPart != kNotARefresh &&
                                          (part == kWholeRefresh || j.refreshPart == part);
                                 }),
                  jobs_.end());
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void DirectoryQueue::post(std::function<void()> answer) {
  if (!threaded()) return answer();
  {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    // A full counter still reads as readable: nothing is lost when this fails.
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  }
}

void DirectoryQueue::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything queued has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run without the mutex, so the loop can go on submitting while the directory waits on the
    // network.
    job.run(*directory_);
    note(*directory_);
  }
}

void DirectoryQueue::deliver() {
  if (!threaded()) return;
  // The counter is cleared before the answers are taken. In the other order, an answer posted
  // between the two steps would lose its wake-up.
  if (wakeFd_ >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
  }
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return;
    // Taken out in one swap so the answers run unlocked: an answer may submit a new request, which
    // locks this same mutex.
    ready.swap(answers_);
  }
  for (auto& answer : ready) answer();
}

void DirectoryQueue::create(const std::string& callerLoop, const RoomRecord& room, ClaimAnswer answer) {
  // The arguments are captured by value because the job may run after the caller has returned.
  auto job = [this, callerLoop, room, answer](RoomDirectory& d) {
    post([answer, claim = d.create(callerLoop, room)] { answer(claim); });
  };
  // A refusal is answered right here, on the caller's thread and before create() returns.
  if (!submit({job, kNotARefresh}, true)) answer(Claim{ClaimOutcome::Unavailable, room.name, {}, {}});
}

void DirectoryQueue::joinByName(const std::string& callerLoop, const std::string& version, const std::string& name,
                                ClaimAnswer answer) {
  auto job = [this, callerLoop, version, name, answer](RoomDirectory& d) {
    post([answer, claim = d.joinByName(callerLoop, version, name)] { answer(claim); });
  };
  if (!submit({job, kNotARefresh}, true)) answer(Claim{ClaimOutcome::Unavailable, name, {}, {}});
}

void DirectoryQueue::joinRandom(const std::string& callerLoop, const std::string& version, ClaimAnswer answer) {
  auto job = [this, callerLoop, version, answer](RoomDirectory& d) {
    post([answer, claim = d.joinRandom(callerLoop, version)] { answer(claim); });
  };
  if (!submit({job, kNotARefresh}, true)) answer(Claim{});
}

void DirectoryQueue::locate(const std::string& callerLoop, const std::string& version, const std::string& name,
                            ClaimAnswer answer) {
  auto job = [this, callerLoop, version, name, answer](RoomDirectory& d) {
    post([answer, claim = d.locate(callerLoop, version, name)] { answer(claim); });
  };
  if (!submit({job, kNotARefresh}, true)) answer(Claim{ClaimOutcome::Unavailable, name, {}, {}});
}

void DirectoryQueue::redeem(const std::string& loopId, const std::string& ticket, SeatAnswer answer) {
  auto job = [this, loopId, ticket, answer](RoomDirectory& d) {
    post([answer, seat = d.redeem(loopId, ticket)] { answer(seat); });
  };
  // An empty Seat is also what InMemoryRoomDirectory::redeem gives for a ticket it cannot use.
  if (!submit({job, kNotARefresh}, true)) answer(Seat{});
}

void DirectoryQueue::update(const RoomRecord& room) {
  submit({[room](RoomDirectory& d) { d.update(room); }, kNotARefresh}, false);
}

void DirectoryQueue::refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) {
  submit({[loop, rooms](RoomDirectory& d) { d.refresh(loop, rooms); }, kWholeRefresh}, false);
}

void DirectoryQueue::refreshPart(std::size_t part, const LoopRecord& loop, const std::vector<RoomRecord>& rooms) {
  submit({[loop, rooms](RoomDirectory& d) { d.refresh(loop, rooms); }, static_cast<long>(part)}, false);
}

// Not marked as a refresh, so a later refresh cannot remove it from the queue.
void DirectoryQueue::dropLoop(const std::string& loopId) {
  submit({[loopId](RoomDirectory& d) { d.dropLoop(loopId); }, kNotARefresh}, false);
}

}  // namespace s3d::server
