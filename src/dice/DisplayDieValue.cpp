#include "dice/DisplayDieValue.h"

#include "board/BoardEvents.h"
#include "dice/DieValue.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"

using namespace s3d;

DisplayDieValue::DisplayDieValue(GameObject& owner) : Script(owner) {
  registerOperation("checkForDiceStuck", [this] { checkForDiceStuck(); });
}

void DisplayDieValue::awake() {
  rb = getComponent<Rigidbody>();
  diceCurrentPos = transform().position();
  playSound = getComponent<AudioSource>();
  // With no turn about y, the 5 is on top and the 2 underneath; quarter
  // turns about x bring up the 4 and the 3, about z the 6 and the 1.
  diceAngleValue = {
      {1, Vec3(0, 0, 270)}, {2, Vec3(180, 0, 0)}, {3, Vec3(270, 0, 0)},
      {4, Vec3(90, 0, 0)},  {5, Vec3(0, 0, 0)},   {6, Vec3(0, 0, 90)},
  };
}

void DisplayDieValue::chekForDiceFaceValue() {
  invoke("checkForDiceStuck", kStuckSeconds);
  canCheckForDiceFace = true;
  warnedUnmarkedHit_ = false;
}

void DisplayDieValue::setDiceValue(std::int32_t diceValue) {
  log::debug("--------preDiceValue--{}", diceValue);
  if (!diceAngleValue.contains(diceValue)) {
    log::error("setDiceValue({}) refused: a die shows 1 to 6", diceValue);
    return;
  }
  preDiceValue = diceValue;
  isTriggerEnter = false;
}

void DisplayDieValue::setVolume(float val) {
  if (playSound) playSound->setVolume(val);
}

bool DisplayDieValue::idle() const {
  // Only a die at rest with a value to report gives its update work.
  return !rb || !rb->isSleeping() || (preDiceValue < 1 && !canCheckForDiceFace);
}

void DisplayDieValue::update() {
  // Rest is the physics engine's own sleeping state.
  if (!rb || !rb->isSleeping()) return;
  if (preDiceValue >= 1) {
    // The imposed number wins over whatever face the physics left on top,
    // and is this throw's reading: a face check armed for the same throw
    // (a replay imposes values on throws read here) must not read it again.
    rb->setIsKinematic(false);
    currentValue = preDiceValue;
    rb->setRotation(quatFromEuler(diceAngleValue.at(preDiceValue)));
    preDiceValue = 0;
    if (canCheckForDiceFace) {
      canCheckForDiceFace = false;
      cancelInvoke("checkForDiceStuck");
    }
    report(currentValue);
    return;
  }
  if (!canCheckForDiceFace) return;
  RaycastHit hit;
  if (!Physics::raycast(rb->position(), Vec3(0, 1, 0), hit, Physics::kInfinity, dieValueColliderLayer)) {
    return;  // resting on an edge or against something: try again next frame
  }
  auto* face = hit.gameObject() ? hit.gameObject()->getComponent<DieValue>() : nullptr;
  if (!face) {
    if (!warnedUnmarkedHit_) {
      warnedUnmarkedHit_ = true;
      log::warn("the die's upward ray hit \"{}\", which carries no face number; the die stays unread",
                hit.gameObject() ? hit.gameObject()->name() : std::string("?"));
    }
    return;
  }
  cancelInvoke("checkForDiceStuck");
  canCheckForDiceFace = false;
  currentValue = face->dieValue;
  report(currentValue);
}

void DisplayDieValue::report(std::int32_t value) {
  // The turn controller on mainGameObj hears it and moves the token.
  if (!mainGameObj) log::debug("the die shows {}; there is no turn controller to move a token", value);
  BoardEvents::dieValueReported.raise(value);
}

void DisplayDieValue::checkForDiceStuck() {
  cancelInvoke("checkForDiceStuck");
  if (rb) rb->setPosition(diceCurrentPos);
  log::info("the die was still unread {} s after the throw; it falls again from its home position", kStuckSeconds);
  BoardEvents::dieRescued.raise();
  // A die that lands unreadable once can do so again; without a new rescue
  // the turn would wait for ever. Each rescue arms the next one.
  if (canCheckForDiceFace) invoke("checkForDiceStuck", kStuckSeconds);
}

void DisplayDieValue::onTriggerEnter(Collider& other) {
  if (preDiceValue < 1 || isTriggerEnter || other.gameObject().name() != "setDiceValuePlne") return;
  isTriggerEnter = true;
  if (!rb) return;
  // Keeps falling, but with the wanted face up.
  rb->setAngularVelocity(Vec3(0, 0, 0));
  rb->setRotation(quatFromEuler(diceAngleValue.at(preDiceValue)));
}

void DisplayDieValue::onCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || collision.gameObject->name() != "board" || !playSound) return;
  playSound->stop();
  playSound->playOneShot(diceSound);
}
