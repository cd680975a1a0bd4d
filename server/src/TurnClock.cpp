#include "server/src/TurnClock.h"

namespace s3d::server {

bool TurnClock::arm(int side, double now) {
  if (limit_ <= 0) return false;
  side_ = side;
  deadline_ = now + limit_;
  reports_ = 0;
  return true;
}

bool TurnClock::levelLoaded(double now, int firstSide) { return arm(firstSide == 2 ? 2 : 1, now); }

bool TurnClock::callRelayed(int senderSide, const std::string& method, const std::string& text, double now) {
  if (method == kThrowCall) {
    // Only the side to move stops its own clock; a throw message from the
    // other device is refused by both boards and changes nothing here.
    if (senderSide == side_) side_ = 0;
    reports_ = 0;
    return false;
  }
  if (method == kEndCall) {
    side_ = 0;
    return false;
  }
  if (method != kMoveDoneCall || (text != "1" && text != "2")) return false;
  // The turn passes when both devices have finished the move.
  if (++reports_ < 2) return false;
  return arm(text == "1" ? 1 : 2, now);
}

std::optional<int> TurnClock::expire(double now) {
  if (side_ == 0 || now < deadline_) return std::nullopt;
  const int side = side_;
  side_ = 0;
  return side;
}

}  // namespace s3d::server
