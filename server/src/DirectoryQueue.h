// How a loop asks its room directory without waiting for it. A directory
// that answers from memory is asked in place and answers at once; one that
// waits on the network (Redis) is asked on a thread of the queue's own, in
// the order the loop asked, and its answers come back on the loop's thread
// through deliver(), which the loop calls when wakeFd() turns readable. So
// a directory that is slow or gone delays only the requests that need it:
// the matches running on the loop never wait for it.
#pragma once

#include "server/src/RoomDirectory.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace s3d::server {

class DirectoryQueue {
 public:
  using ClaimAnswer = std::function<void(const Claim&)>;
  using SeatAnswer = std::function<void(const Seat&)>;

  // Requests waiting for a directory thread; one more is answered
  // Unavailable at once, so a flood of joins cannot grow the queue without
  // end while the directory stalls.
  static constexpr std::size_t kMaxWaitingRequests = 4096;

  explicit DirectoryQueue(std::shared_ptr<RoomDirectory> directory);
  // Runs what is still queued (the loop's farewell), then stops the thread.
  ~DirectoryQueue();
  DirectoryQueue(const DirectoryQueue&) = delete;
  DirectoryQueue& operator=(const DirectoryQueue&) = delete;

  void create(const std::string& callerLoop, const RoomRecord& room, ClaimAnswer answer);
  void joinByName(const std::string& callerLoop, const std::string& version, const std::string& name,
                  ClaimAnswer answer);
  void joinRandom(const std::string& callerLoop, const std::string& version, ClaimAnswer answer);
  void locate(const std::string& callerLoop, const std::string& version, const std::string& name,
              ClaimAnswer answer);
  void redeem(const std::string& loopId, const std::string& ticket, SeatAnswer answer);
  void update(const RoomRecord& room);
  // A refresh of every room the loop holds; it replaces every refresh still
  // waiting, whole or a part.
  void refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms);
  // A refresh of one part of the rooms (the loop spreads its refresh over
  // the interval); it replaces a refresh of the same part still waiting.
  void refreshPart(std::size_t part, const LoopRecord& loop, const std::vector<RoomRecord>& rooms);
  void dropLoop(const std::string& loopId);

  // As the directory stood after the last request it ran.
  bool available() const { return available_.load(std::memory_order_relaxed); }
  bool rebuildDue() const { return rebuildDue_.load(std::memory_order_relaxed); }

  // Readable while answers wait for deliver(); -1 when answers come at once.
  int wakeFd() const { return wakeFd_; }
  // Hands the answers that are ready to their callers, on this thread.
  void deliver();

 private:
  static constexpr long kNotARefresh = -2;
  static constexpr long kWholeRefresh = -1;
  struct Job {
    std::function<void(RoomDirectory&)> run;
    long refreshPart = kNotARefresh;  // else the part it refreshes, or kWholeRefresh
  };
  bool threaded() const { return worker_.joinable(); }
  // Runs the job in place (no thread), or queues it; false when the queue
  // is at its limit and the job is a request someone waits for.
  bool submit(Job job, bool answered);
  void post(std::function<void()> answer);
  void work();
  void note(const RoomDirectory& d);

  std::shared_ptr<RoomDirectory> directory_;
  std::atomic<bool> available_{true};
  std::atomic<bool> rebuildDue_{false};
  int wakeFd_ = -1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::function<void()>> answers_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace s3d::server
