// A loop refreshes its rooms in the directory a part at a time over the
// interval: every room it holds is still refreshed once an interval, also
// after rooms went and others took their places in the loop's list, and
// one that went is refreshed no more. On a directory that waits on the
// network, a refresh waiting in the queue is replaced only by a newer one
// of the same rooms.
#include "server/src/DirectoryQueue.h"
#include "server/src/InMemoryRoomDirectory.h"
#include "support/WireClient.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using Clock = std::chrono::steady_clock;

// The rooms each refresh named, in order; everything else goes to a
// directory in memory.
class RefreshLog final : public server::RoomDirectory {
 public:
  bool refresh(const server::LoopRecord& loop, const std::vector<server::RoomRecord>& rooms) override {
    std::vector<std::string> names;
    for (const auto& r : rooms) names.push_back(r.name);
    {
      std::lock_guard lock(mutex_);
      refreshes_.push_back(names);
      loops_.insert(loop.id);
    }
    return inner_.refresh(loop, rooms);
  }
  void dropLoop(const std::string& id) override { inner_.dropLoop(id); }
  server::Claim create(const std::string& caller, const server::RoomRecord& room) override {
    std::unique_lock lock(mutex_);
    gate_.wait(lock, [&] { return open_; });
    lock.unlock();
    return inner_.create(caller, room);
  }
  server::Claim joinByName(const std::string& caller, const std::string& version, const std::string& name) override {
    return inner_.joinByName(caller, version, name);
  }
  server::Claim joinRandom(const std::string& caller, const std::string& version) override {
    return inner_.joinRandom(caller, version);
  }
  server::Claim locate(const std::string& caller, const std::string& version, const std::string& name) override {
    return inner_.locate(caller, version, name);
  }
  void update(const server::RoomRecord& room) override { inner_.update(room); }
  server::Seat redeem(const std::string& loop, const std::string& ticket) override { return inner_.redeem(loop, ticket); }
  bool available() const override { return true; }
  bool waitsOnNetwork() const override { return onNetwork_; }

  explicit RefreshLog(bool onNetwork = false) : onNetwork_(onNetwork), open_(!onNetwork) {}
  std::vector<std::vector<std::string>> take() {
    std::lock_guard lock(mutex_);
    auto out = std::move(refreshes_);
    refreshes_.clear();
    return out;
  }
  std::size_t loopsSeen() {
    std::lock_guard lock(mutex_);
    return loops_.size();
  }
  // Creates wait until the gate opens: what the loop queues meanwhile waits.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }

 private:
  server::InMemoryRoomDirectory inner_;
  bool onNetwork_;
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_;
  std::vector<std::vector<std::string>> refreshes_;
  std::set<std::string> loops_;
};

// How many refreshes named each room.
std::map<std::string, int> timesNamed(const std::vector<std::vector<std::string>>& refreshes) {
  std::map<std::string, int> n;
  for (const auto& names : refreshes) {
    for (const auto& name : names) ++n[name];
  }
  return n;
}

TEST(DirectoryRefresh, EveryRoomIsRefreshedEachIntervalAlsoAfterOthersWent) {
  auto directory = std::make_shared<RefreshLog>();
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxClients = 100;
  settings.peersPerHost = 100;
  server::RoomLoop loop(settings, directory);
  ASSERT_TRUE(loop.listen(0, "127.0.0.1"));
  // More rooms than the refresh has parts, so some parts hold several.
  constexpr int kRooms = 70;
  std::vector<std::unique_ptr<WireClient>> clients;
  for (int i = 0; i < kRooms; ++i) clients.push_back(std::make_unique<WireClient>(loop.port(), fmt::format("p{}", i)));
  const auto pumpFor = [&](double seconds, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && !done()) {
      loop.pump(0, 1);
      for (auto& c : clients) c->pump(0);
    }
    return done();
  };
  const auto never = [] { return false; };
  ASSERT_TRUE(pumpFor(5, [&] {
    return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->welcomed(); });
  }));
  for (int i = 0; i < kRooms; ++i) clients[i]->createRoom(fmt::format("room{}", i));
  ASSERT_TRUE(pumpFor(5, [&] { return loop.stats().rooms == static_cast<std::size_t>(kRooms); }));

  const auto interval = std::chrono::duration<double>(server::RoomDirectory::kRefreshInterval).count();
  struct Stage {
    const char* what;
    std::vector<int> leaving;  // rooms whose player leaves first
  };
  // The first rooms of the list go, so the last ones take their places;
  // then rooms that took another's place go too.
  const Stage stages[] = {{"all rooms", {}}, {"after rooms went", {0, 1, 2, 40}}, {"after moved rooms went", {69, 68}}};
  std::set<int> gone;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.what);
    for (int i : stage.leaving) {
      clients[i]->leave();
      gone.insert(i);
    }
    ASSERT_TRUE(pumpFor(3, [&] { return loop.stats().rooms == static_cast<std::size_t>(kRooms) - gone.size(); }));
    pumpFor(0.1, never);
    directory->take();
    pumpFor(interval + 0.3, never);
    const auto named = timesNamed(directory->take());
    for (int i = 0; i < kRooms; ++i) {
      const std::string name = fmt::format("room{}", i);
      const int times = named.count(name) ? named.at(name) : 0;
      if (gone.count(i) > 0) {
        EXPECT_EQ(times, 0) << name << " is refreshed after it went";
      } else {
        EXPECT_GE(times, 1) << name << " was not refreshed in an interval";
      }
    }
  }
  EXPECT_EQ(directory->loopsSeen(), 1u);
}

// Refreshes queued while the directory is busy: a newer one of the same
// part takes the place of the waiting one; a whole refresh takes the place
// of every waiting one; other parts all run, in order.
TEST(DirectoryRefresh, AWaitingRefreshIsReplacedOnlyByANewerOneOfTheSameRooms) {
  const server::LoopRecord me{"loop", "127.0.0.1:1", 0, "1"};
  const auto rooms = [](std::initializer_list<const char*> names) {
    std::vector<server::RoomRecord> out;
    for (const char* n : names) {
      server::RoomRecord r;
      r.name = n;
      r.loop = "loop";
      out.push_back(r);
    }
    return out;
  };
  using Names = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    std::function<void(server::DirectoryQueue&)> queue;
    Names ran;
  };
  const Case cases[] = {
      {"parts of other rooms",
       [&](server::DirectoryQueue& q) {
         q.refreshPart(1, me, rooms({"a"}));
         q.refreshPart(2, me, rooms({"b"}));
       },
       {{"a"}, {"b"}}},
      {"a newer one of the same part",
       [&](server::DirectoryQueue& q) {
         q.refreshPart(1, me, rooms({"a"}));
         q.refreshPart(2, me, rooms({"b"}));
         q.refreshPart(1, me, rooms({"a", "c"}));
       },
       {{"b"}, {"a", "c"}}},
      {"a whole one",
       [&](server::DirectoryQueue& q) {
         q.refreshPart(1, me, rooms({"a"}));
         q.refresh(me, rooms({"b"}));
         q.refreshPart(3, me, rooms({"c"}));
       },
       {{"b"}, {"c"}}},
      {"a part after a whole one",
       [&](server::DirectoryQueue& q) {
         q.refresh(me, rooms({"a", "b"}));
         q.refreshPart(0, me, rooms({"a"}));
       },
       {{"a", "b"}, {"a"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto directory = std::make_shared<RefreshLog>(true);
    {
      server::DirectoryQueue queue(directory);
      server::RoomRecord held;
      held.name = "held";
      queue.create("loop", held, [](const server::Claim&) {});  // holds the directory's thread
      k.queue(queue);
      directory->open();
    }  // everything queued has run
    EXPECT_EQ(directory->take(), k.ran);
  }
}

}  // namespace
}  // namespace s3d::testing
