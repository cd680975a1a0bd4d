// The token's bookkeeping and route planning: how a die count becomes the
// plan of legs, how the legs hand on, and how the box is read back from the
// token's position whenever it comes to rest.
#include "board/PlayerMovement.h"

#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/MoveCamera.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

using namespace s3d;

PlayerMovement::PlayerMovement(GameObject& owner) : Script(owner) {
  registerOperation("resetToStart", [this] { resetToStart(); });
}

PlayerMovement::~PlayerMovement() = default;

std::optional<int> PlayerMovement::targetOf(int numberOfSteps) const {
  return boardRules::walkEnd(toBeMoveBoxNumber, debugDiceMove != -1 ? debugDiceMove : numberOfSteps, rules);
}

void PlayerMovement::moveBackTo(int box) {
  if (moveInProgress_) {
    log::warn("{}: sent back to box {} before its last move ended; it goes when the token is at rest",
              gameObject().name(), box);
  }
  moveInProgress_ = true;
  walksBack_ = false;
  placeBody(boardModel::positionOf(box, bodyPosition().y));
  currentBoxNumber = box;
  toBeMoveBoxNumber = box;
  stopPlayerMovement(closingAnimation);
}

void PlayerMovement::trace(const std::string& logMsg) { log::debug("orvek--{}", logMsg); }

// ------------------------------------------------------------- a new move

void PlayerMovement::moveMySteps(int numberOfSteps) {
  if (moveInProgress_) {
    // A move must start from rest: the plan is computed from where the
    // token stands. A value that comes early waits for the hand-back.
    log::warn("{}: a move of {} arrived before the last move ended; it starts when the token is at rest",
              gameObject().name(), numberOfSteps);
    waitingMoves_.push_back(numberOfSteps);
    return;
  }
  startMove(numberOfSteps);
}

void PlayerMovement::startMove(int numberOfSteps) {
  moveInProgress_ = true;
  int count = debugDiceMove != -1 ? debugDiceMove : numberOfSteps;
  currentToXCount = 0;
  const std::optional<int> target = targetOf(numberOfSteps);
  if (!target) {
    // The token stays, the turn passes ("No move").
    stopPlayerMovement(closingAnimation);
    return;
  }
  // Bounced off box 100: the walk covers the difference, back along the
  // last row (which holds both ends) when the bounce lands behind the box.
  if (*target != toBeMoveBoxNumber + count) count = *target - toBeMoveBoxNumber;
  walksBack_ = count < 0;
  toBeMoveBoxNumber = *target;
  walking_ = true;
  getToXStepArray(count);
  currentBoxNumber = toBeMoveBoxNumber;
  followWithCamera();
  canMoveNow(false);
}

void PlayerMovement::getToXStepArray(int dieCount) {
  // Rounded half to even, the default rounding mode.
  const float x = std::nearbyint(bodyPosition().x);
  toX = {-1, -1, -1};
  if (toBeMoveBoxNumber > nextCutOff) {
    // The move leaves the row: to the row's end, one step up, then along
    // the next row, which counts the other way.
    const auto rest = static_cast<float>(nextCutOff - currentBoxNumber);
    toX[0] = rowCount % 2 != 0 ? x + rest : x - rest;
    toX[1] = toX[0];
    toX[2] = rowCount % 2 != 0 ? static_cast<float>(nextCutOff - toBeMoveBoxNumber + 11)
                               : static_cast<float>(toBeMoveBoxNumber - nextCutOff);
    nextCutOff += 10;
  } else {
    const auto steps = static_cast<float>(dieCount);
    toX[0] = rowCount % 2 != 0 ? x + steps : x - steps;
  }
  for (float& slot : toX) slot = std::floor(slot);
  if (log::enabled(log::Level::Debug)) {
    trace(fmt::format("getToXStepArray box {} x {} count {} target {} plan ({}, {}, {})", currentBoxNumber, x, dieCount,
                      toBeMoveBoxNumber, toX[0], toX[1], toX[2]));
  }
}

void PlayerMovement::checkForNextX() {
  ++currentToXCount;
  if (currentToXCount > 2 || toX[static_cast<std::size_t>(currentToXCount)] == -1) {
    startYMoveNow = false;
    checkForLadderOnBox();
    return;
  }
  if (currentToXCount == 1) {
    // The leg to the row's end is done: turn toward +z for the step up.
    startOnce = false;
    startXMoveNow = false;
    ++rowCount;
    toZ += 1.0f;
    setHeading(0);
  }
  startYMoveNow = true;
}

void PlayerMovement::updateMyValues() {
  const Vec3 p = bodyPosition();
  const int column = static_cast<int>(std::floor(p.x));
  const int row = static_cast<int>(std::floor(p.z));
  nextCutOff = 10 * row;
  rowCount = row;
  int box = 0;
  if (row % 2 != 0) {
    setHeading(90);
    box = column + nextCutOff - 10;
  } else {
    setHeading(-90);
    box = nextCutOff - column + 1;
  }
  currentBoxNumber = box;
  toBeMoveBoxNumber = box;
  toZ = static_cast<float>(row);
}

void PlayerMovement::resetToStart() {
  startOnce = false;
  startXMoveNow = false;
  startYMoveNow = false;
  moveOnLadder = false;
  toX = {0, 0, 0};
  currentToXCount = 0;
  nextCutOff = 10;
  rowCount = 1;
  currentBoxNumber = 0;
  toBeMoveBoxNumber = 0;
  toZ = 1.0f;
  walking_ = false;
  setHeading(90);
  const Vec3 p = bodyPosition();
  placeBody(Vec3(0, p.y, 1));
}

void PlayerMovement::placeOnBox(int box) {
  resetToStart();
  if (box <= 0) return;
  // Where a walk to that box would have left it.
  placeBody(boardModel::positionOf(box, bodyPosition().y));
  updateMyValues();
}

void PlayerMovement::debugXYMove(int xval, int zval, int currentBx, int diceRollNumber) {
  const Vec3 p = bodyPosition();
  placeBody(Vec3(static_cast<float>(xval), p.y, static_cast<float>(zval)));
  nextCutOff = 10 * zval;
  rowCount = zval;
  toZ = static_cast<float>(zval);
  currentBoxNumber = currentBx;
  toBeMoveBoxNumber = currentBx;
  debugDiceMove = diceRollNumber;
}

// ----------------------------------------------------------------- body

Vec3 PlayerMovement::bodyPosition() const { return rb ? rb->position() : transform().position(); }

void PlayerMovement::placeBody(Vec3 position) {
  if (rb) {
    rb->setPosition(position);
  } else {
    transform().setPosition(position);
  }
}

void PlayerMovement::setHeading(float degrees) {
  const Quat heading = quatFromEuler(Vec3(0, degrees, 0));
  if (rb) {
    rb->setRotation(heading);
  } else {
    transform().setRotation(heading);
  }
}

void PlayerMovement::followWithCamera() {
  if (camScript) camScript->followCharaterPos(bodyPosition());
}
