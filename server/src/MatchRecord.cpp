#include "server/src/MatchRecord.h"

#include "server/src/TurnClock.h"

namespace s3d::server {

void MatchRecord::levelLoaded(int buildIndex) {
  // The boards alternate who begins from one match in the room to the next;
  // any other level (the selection) leads to a first match again.
  firstSide_ = begun_ && buildIndex == buildIndex_ ? 3 - firstSide_ : 1;
  begun_ = true;
  ended_ = false;
  buildIndex_ = buildIndex;
  sideToMove_ = firstSide_;
  values_.clear();
  handingOver_ = false;
  reports_ = 0;
  reportedSides_ = 0;
}

void MatchRecord::callRelayed(int senderSide, const Call& call) {
  if (call.method == kCharacterCall) {
    // A device speaks for its own side, and never for a character the other
    // side holds: the boards drop both, so the record does too.
    const int side = call.flag ? 1 : 2;
    if (side != senderSide || call.number < 0 || call.number == characters_[slot(3 - side)]) return;
    characters_[slot(side)] = call.number;
    return;
  }
  if (!begun_ || ended_) return;
  if (call.method == kThrowCall) {
    // Both boards refuse a throw from the other side, or one while the last
    // move is still being handed over.
    if (senderSide != sideToMove_ || handingOver_ || call.number < 1 || call.number > 6) return;
    values_.push_back(call.number);
    sideToMove_ = 3 - senderSide;
    handingOver_ = true;
    reports_ = 0;
    reportedSides_ = 0;
    return;
  }
  if (call.method == kMoveDoneCall) {
    if (!handingOver_ || (call.text != "1" && call.text != "2")) return;
    ++reports_;
    reportedSides_ |= 1u << slot(senderSide);
    if (reports_ >= 2) handingOver_ = false;
    return;
  }
  if (call.method == kEndCall) ended_ = true;
}

}  // namespace s3d::server
