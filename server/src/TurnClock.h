// The turn clock of a match in a room, kept by the server so that neither
// device can stop the other's: it follows whose turn it is from the calls
// the room relays (a board loaded by the master: side 1 to throw; a throw
// by the side to move: stopped; both end-of-move reports: the side they
// name to throw; the end of the match: stopped) and, when a turn runs past
// the limit, names the side whose time is up. Plain logic, no transport.
#pragma once

#include <optional>
#include <string>

namespace s3d::server {

// The game's calls the clock follows, and the call it sends (with the side
// and the milliseconds left, 0 when the time is up).
inline constexpr const char* kThrowCall = "RPC_RoolDiceWithValue";
inline constexpr const char* kMoveDoneCall = "RPC_MyMovementDone";
inline constexpr const char* kEndCall = "RPC_EndGame";
inline constexpr const char* kTurnClockCall = "RPC_TurnClock";
// The view of the board's turn controller, which hears the clock.
inline constexpr int kTurnClockView = 2;

class TurnClock {
 public:
  explicit TurnClock(double limitSeconds = 30) : limit_(limitSeconds) {}

  // What a relayed call means to the clock. `senderSide` is 1 for the
  // master client, 2 for the other player; `text` the call's first text
  // argument. Answers true when a turn started (the clock was armed).
  // A board loaded by the master: `firstSide` throws first.
  bool levelLoaded(double now, int firstSide = 1);
  // Starts a turn of that side with the whole limit (a player who came back
  // to a match whose turn was waiting).
  bool restart(int side, double now) { return arm(side, now); }
  bool callRelayed(int senderSide, const std::string& method, const std::string& text, double now);
  void stop() { side_ = 0; }

  bool running() const { return side_ != 0; }
  int side() const { return side_; }
  double limit() const { return limit_; }
  // Once the limit is past: the side whose time is up; the clock stops.
  std::optional<int> expire(double now);

 private:
  bool arm(int side, double now);

  double limit_;
  int side_ = 0;  // the side the clock runs for; 0: stopped
  double deadline_ = 0;
  int reports_ = 0;  // end-of-move reports since the last throw
};

}  // namespace s3d::server
