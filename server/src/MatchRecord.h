// What the server keeps of the match in a room, so that a player whose link
// drops can come back to it on a device that remembers nothing: every die
// value in order, whose throw comes next, the side that began, both
// characters, and how far the last move's hand-over has come. It follows
// the match from the calls the room relays, as the two boards do (a throw
// counts only from the side to move once the last move is over; the turn
// passes once both devices have reported the end of the move), so it needs
// no word from either device about the state. Plain logic, no transport.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3d::server {

// The online selection's call that announces a side's character
// (character number, whether the sender is the master client).
inline constexpr const char* kCharacterCall = "RPC_UpdateUserSelection";

class MatchRecord {
 public:
  // What a relayed call carried that the record reads: its first number,
  // its first flag and its first text (empty or 0 when it has none).
  struct Call {
    std::string method;
    std::int32_t number = 0;
    bool flag = false;
    std::string text;
  };

  // The master loaded a level with two players in the room: a new match
  // begins there. The same level loaded again is a rematch (or a restart),
  // whose first throw goes to the side that threw second last time.
  void levelLoaded(int buildIndex);
  // `senderSide`: 1 for the master client, 2 for the other player.
  void callRelayed(int senderSide, const Call& call);

  // A match has begun and not ended: a seat dropped now is kept.
  bool underWay() const { return begun_ && !ended_; }
  int buildIndex() const { return buildIndex_; }
  int firstSide() const { return firstSide_; }
  int sideToMove() const { return sideToMove_; }
  const std::vector<std::int32_t>& values() const { return values_; }
  // The character (0 and up) each side holds; -1 before it announced one.
  std::int32_t character(int side) const { return characters_[slot(side)]; }
  // The last throw's move is not yet over on both devices.
  bool handingOver() const { return handingOver_; }
  int reports() const { return reports_; }
  bool reportedBy(int side) const { return (reportedSides_ & (1u << slot(side))) != 0; }

 private:
  static std::size_t slot(int side) { return side == 2 ? 1 : 0; }

  bool begun_ = false;
  bool ended_ = false;
  int buildIndex_ = -1;
  int firstSide_ = 1;
  int sideToMove_ = 1;
  std::vector<std::int32_t> values_;
  std::array<std::int32_t, 2> characters_{-1, -1};
  bool handingOver_ = false;
  int reports_ = 0;
  unsigned reportedSides_ = 0;
};

}  // namespace s3d::server
