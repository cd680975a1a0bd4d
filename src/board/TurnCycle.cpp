#include "board/TurnCycle.h"

#include <algorithm>
#include <utility>

TurnCycle::TurnCycle(bool online, std::function<int()> playersSide, bool& throwGate)
    : TurnCycle(online, std::move(playersSide), throwGate, Setup{}) {}

TurnCycle::TurnCycle(bool online, std::function<int()> playersSide, bool& throwGate, Setup setup)
    : online_(online), playersSide_(std::move(playersSide)), gate_(throwGate), setup_(std::move(setup)) {
  setup_.seats = std::clamp(setup_.seats, 2, kMaxSeats);
  if (!setup_.persons.empty()) setup_.persons.resize(static_cast<std::size_t>(setup_.seats), false);
}

void TurnCycle::begin() { gate_ = true; }

void TurnCycle::begin(int firstSide) {
  sideToMove_ = firstSide >= 1 && firstSide <= setup_.seats ? firstSide : 1;
  gate_ = isPersonsSide(sideToMove_);
}

void TurnCycle::resumeRun(int sixesInRow) {
  sixes_ = setup_.rules.throwAgainOnSix ? std::clamp(sixesInRow, 0, 2) : 0;
}

bool TurnCycle::isPersonsSide(int side) const {
  if (setup_.persons.empty()) return playersSide_() == side;
  return side >= 1 && side <= setup_.seats && setup_.persons[static_cast<std::size_t>(side - 1)];
}

bool TurnCycle::thirdSixInRow(int value) const { return setup_.rules.throwAgainOnSix && value == 6 && sixes_ == 2; }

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

int TurnCycle::valueRead(bool refused, int value) {
  reading_ = false;
  const int mover = sideToMove_;
  lastMover_ = mover;
  // Every value passes the turn, whether the token could move or not; with
  // another throw after a 6, a 6 keeps it, up to the third in a row.
  const bool again = setup_.rules.throwAgainOnSix && value == 6 && ++sixes_ < 3;
  if (!again) {
    sixes_ = 0;
    sideToMove_ = mover % setup_.seats + 1;
  }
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
  winner_ = lastMover_ != 0 ? lastMover_ : (sideToMove_ + setup_.seats - 2) % setup_.seats + 1;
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

void TurnCycle::resumeMatch(int sideToMove, bool handingOver, int reportsIn) {
  sideToMove_ = sideToMove >= 1 && sideToMove <= setup_.seats ? sideToMove : 1;
  lastMover_ = sideToMove_ % setup_.seats + 1;
  gate_ = false;
  awaitingHandOver_ = online_ && handingOver;
  movesDone_ = awaitingHandOver_ ? std::clamp(reportsIn, 0, 1) : 0;
}

void TurnCycle::tokensReset() {
  walking_ = {};
  sixes_ = 0;
  gate_ = true;
}

void TurnCycle::openGateForPlayer() {
  // Whatever shows the banner, a turn gives one throw, to the side that owns
  // it: never while a throw is read or a token walks, never for the
  // computer's side, online never for the other device's side.
  if (playerMayThrow()) gate_ = true;
}

bool TurnCycle::playerMayThrow() const {
  if (ended_ || !isPersonsSide(sideToMove_) || throwUnderWay()) return false;
  // Online the turn is handed over only once both devices have finished the
  // last move: a banner shown before that ("No move") must not let this
  // device throw while the other is still reading the last die.
  if (online_ && awaitingHandOver_) return false;
  return !anyWalking();
}

bool TurnCycle::anyWalking() const {
  return std::any_of(walking_.begin(), walking_.end(), [](bool b) { return b; });
}

bool TurnCycle::anyMoving() const {
  return std::any_of(moving_.begin(), moving_.end(), [](bool b) { return b; });
}

bool TurnCycle::turnAlreadyUnderWay() const { return anyMoving() || throwUnderWay(); }

TurnCycle::Phase TurnCycle::phase() const {
  if (ended_) return Phase::Ended;
  if (reading_) return Phase::Reading;
  if (throwsAsked_ > 0) return Phase::Throwing;
  if (anyWalking()) return Phase::Moving;
  if (anyMoving() || (online_ && awaitingHandOver_)) return Phase::HandingOver;
  return Phase::AwaitingThrow;
}
