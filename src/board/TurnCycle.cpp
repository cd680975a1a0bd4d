#include "board/TurnCycle.h"

#include <utility>

TurnCycle::TurnCycle(bool online, std::function<int()> playersSide, bool& throwGate)
    : online_(online), playersSide_(std::move(playersSide)), gate_(throwGate) {}

void TurnCycle::begin() { gate_ = true; }

void TurnCycle::throwAsked() { ++throwsAsked_; }

void TurnCycle::thrown() {
  gate_ = false;
  if (throwsAsked_ > 0) --throwsAsked_;
  reading_ = true;
  if (online_) {
    // Both devices now move the same token; the turn passes once both
    // have reported the end of that move.
    movesDone_ = 0;
    awaitingHandOver_ = true;
  }
}

int TurnCycle::valueRead(bool refused) {
  reading_ = false;
  const int mover = sideToMove_;
  // Every value passes the turn, whether the token could move or not.
  sideToMove_ = mover == 1 ? 2 : 1;
  moving_[slot(mover)] = true;
  walking_[slot(mover)] = !refused;
  return mover;
}

void TurnCycle::tokenSettled(int side) { walking_[slot(side)] = false; }

void TurnCycle::moveHandedBack(int side) {
  walking_[slot(side)] = false;
  moving_[slot(side)] = false;
}

void TurnCycle::announceNextTurn() {
  // The player threw while "No move" was up: that throw's move will hand
  // the turn on when it ends. Announcing now would open the tap (or throw
  // the computer's die) a second time.
  if (turnAlreadyUnderWay()) return;
  if (handlers.turnChanged) handlers.turnChanged(sideToMove_);
}

void TurnCycle::endGame() {
  ended_ = true;
  // The side that gave the last value reached box 100.
  winner_ = sideToMove_ == 2 ? 1 : 2;
  if (handlers.gameEnded) handlers.gameEnded(winner_);
}

void TurnCycle::moveDoneReported(int nextSide) {
  ++movesDone_;
  if (movesDone_ < 2) return;  // the other device is still moving
  awaitingHandOver_ = false;
  if (handlers.turnChanged) handlers.turnChanged(nextSide);
}

void TurnCycle::matchEnded(int winner) {
  if (ended_) return;
  ended_ = true;
  winner_ = winner == 2 ? 2 : 1;
  if (handlers.gameEnded) handlers.gameEnded(winner_);
}

void TurnCycle::tokensReset() {
  walking_ = {};
  gate_ = true;
}

void TurnCycle::openGateForPlayer() {
  // Whatever shows the banner, a turn gives one throw, to the side that owns
  // it: never while a throw is read or a token walks, never for the
  // computer's side, online never for the other device's side.
  if (playerMayThrow()) gate_ = true;
}

bool TurnCycle::playerMayThrow() const {
  if (ended_ || playersSide_() != sideToMove_ || throwUnderWay()) return false;
  // Online the turn is handed over only once both devices have finished the
  // last move: a banner shown before that ("No move") must not let this
  // device throw while the other is still reading the last die.
  if (online_ && awaitingHandOver_) return false;
  return !walking_[0] && !walking_[1];
}

bool TurnCycle::turnAlreadyUnderWay() const { return moving_[0] || moving_[1] || throwUnderWay(); }

TurnCycle::Phase TurnCycle::phase() const {
  if (ended_) return Phase::Ended;
  if (reading_) return Phase::Reading;
  if (throwsAsked_ > 0) return Phase::Throwing;
  if (walking_[0] || walking_[1]) return Phase::Moving;
  if (moving_[0] || moving_[1] || (online_ && awaitingHandOver_)) return Phase::HandingOver;
  return Phase::AwaitingThrow;
}
