// Where every room of the service lives, shared by all loops and servers.
// A loop asks the directory before it seats anyone: the directory claims
// the seat atomically, so no room ever holds more than its limit and of two
// creates of one name only one wins, whichever loops they came to. A seat in
// a room owned by another loop comes with a one-time ticket the client takes
// there; the owning loop redeems it.
//
// Two implementations: in memory (one process; its loops share one) and on
// Redis (every server on one Redis; each loop has its own connection).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace s3d::server {

// What a loop tells the directory about itself.
struct LoopRecord {
  std::string id;       // unique among all loops of all servers
  std::string address;  // "HOST:PORT" clients are sent to
  std::size_t load = 0;  // connected clients
  std::string version;  // the server's build
};

// A room as its owning loop publishes it.
struct RoomRecord {
  std::string name;
  std::string version;
  bool isOpen = true;
  bool isVisible = true;
  int players = 0;
  int maxPlayers = 2;
  std::string loop;  // owning loop's id
};

// What a seat request came to.
enum class ClaimOutcome {
  Here,         // seated on the asking loop: it seats the client itself
  Elsewhere,    // seated on another loop: the client moves there with the ticket
  NoOpenRoom,   // random matchmaking found nothing open
  Missing,      // no room of that name
  Closed,
  Full,
  Taken,        // a create found the name in use
  Unavailable,  // the directory cannot be reached
};

// Which request a seat was claimed for; a moved client's answer is shaped by it.
enum class SeatRequest : int { Random = 1, Create = 2, ByName = 3 };

struct Claim {
  ClaimOutcome outcome = ClaimOutcome::Unavailable;
  std::string name;     // the room (random matchmaking names it)
  std::string address;  // Elsewhere: where to go
  std::string ticket;   // Elsewhere: what to show there
};

// What a redeemed ticket seats the client in.
struct Seat {
  bool valid = false;
  SeatRequest request = SeatRequest::ByName;
  RoomRecord room;  // name, version and options; created rooms are made on redemption
};

class RoomDirectory {
 public:
  // Loops and rooms are refreshed every kRefreshInterval and leave the
  // directory kTimeToLive after their last refresh (a killed server's rooms
  // are gone within that). Tickets hold a seat for kTicketLifetime.
  static constexpr std::chrono::milliseconds kRefreshInterval{2000};
  static constexpr std::chrono::milliseconds kTimeToLive{6000};
  static constexpr std::chrono::milliseconds kTicketLifetime{10000};
  // A create moves to another loop only when that one serves this many
  // fewer clients: a move costs the player a reconnection.
  static constexpr std::size_t kLoadSlack = 8;

  virtual ~RoomDirectory() = default;

  // Registers or refreshes a loop and the rooms it holds. Rooms the
  // directory lost (it restarted, or they expired while it was unreachable)
  // are written again. False while the directory cannot be reached.
  virtual bool refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) = 0;
  // The loop stops: it and its rooms leave the directory.
  virtual void dropLoop(const std::string& loopId) = 0;

  // A new room. It is created on the asking loop unless another loop is
  // clearly less loaded; the creator then moves there.
  virtual Claim create(const std::string& callerLoop, const RoomRecord& room) = 0;
  virtual Claim joinByName(const std::string& callerLoop, const std::string& version, const std::string& name) = 0;
  // The open, visible, not-full room of that version that has waited longest.
  virtual Claim joinRandom(const std::string& callerLoop, const std::string& version) = 0;

  // Where a room lives, for a player coming back to a seat kept there:
  // Here, Elsewhere with the owning loop's address (and no ticket: the
  // seat's own token is what the owning loop checks), or Missing. Claims
  // no seat.
  virtual Claim locate(const std::string& callerLoop, const std::string& version, const std::string& name) = 0;

  // The owning loop's room changed size (after a leave or a join the
  // directory did not seat); zero players removes it.
  virtual void update(const RoomRecord& room) = 0;

  // A client shows a ticket to the loop it was sent to. A ticket is good
  // once, on that loop, within its lifetime.
  virtual Seat redeem(const std::string& loopId, const std::string& ticket) = 0;

  // Whether the last request reached the directory.
  virtual bool available() const = 0;
  // The directory came back after being unreachable (it may have lost
  // everything): the loop should refresh at once, writing all its rooms.
  virtual bool rebuildDue() const { return false; }
  // Whether a request may wait on the network: the loop then asks on a
  // thread of its own (DirectoryQueue.h) and never waits itself.
  virtual bool waitsOnNetwork() const { return false; }
};

// A fresh one-time ticket or loop id: random bytes in hex.
std::string randomToken(std::size_t bytes = 16);

}  // namespace s3d::server
