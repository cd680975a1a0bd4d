// The room directory of one process: every loop of the process shares it
// (the embedded server's single loop, or `--loops N` without Redis).
#pragma once

#include "server/src/RoomDirectory.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

namespace s3d::server {

// Each public method except available() locks mutex_ for its whole run. The private helpers expect
// it to be held already and must not lock it again, as it is not recursive.
class InMemoryRoomDirectory final : public RoomDirectory {
 public:
  bool refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) override;
  void dropLoop(const std::string& loopId) override;
  Claim create(const std::string& callerLoop, const RoomRecord& room) override;
  Claim joinByName(const std::string& callerLoop, const std::string& version, const std::string& name) override;
  Claim locate(const std::string& callerLoop, const std::string& version, const std::string& name) override;
  Claim joinRandom(const std::string& callerLoop, const std::string& version) override;
  void update(const RoomRecord& room) override;
  Seat redeem(const std::string& loopId, const std::string& ticket) override;
  bool available() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    RoomRecord room;
    // Order of creation, which makes joinRandom() fill older rooms first.
    std::uint64_t seq = 0;
    std::map<std::string, Clock::time_point> seats;  // ticket → expiry
    // True exactly while open_ holds this room's tuple; only reindex() changes it.
    bool indexed = false;
  };
  struct Ticket {
    // The loop that owns the room, and the only one that can redeem the ticket.
    std::string loop;
    std::string key;
    SeatRequest request;
    RoomRecord room;
    Clock::time_point expiry;
  };
  struct Loop {
    LoopRecord record;
  };

  static std::string keyOf(const std::string& version, const std::string& name);
  // Takes the entry as non-const because it removes expired seats while counting.
  int occupancy(Entry& e, Clock::time_point now);
  void reindex(const std::string& key, Entry& e, Clock::time_point now);
  void erase(const std::string& key);
  Claim seat(const std::string& callerLoop, const std::string& key, Entry& e, SeatRequest request, Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> rooms_;
  // Each key here must also exist in rooms_, since joinRandom() looks it up with at(); erase()
  // therefore removes both.
  std::set<std::tuple<std::string, std::uint64_t, std::string>> open_;  // version, seq, key
  std::unordered_map<std::string, Ticket> tickets_;
  std::unordered_map<std::string, Loop> loops_;
  // Starts at 1 so that the 0 joinRandom() searches from sorts before every room.
  std::uint64_t nextSeq_ = 1;
};

}  // namespace s3d::server
