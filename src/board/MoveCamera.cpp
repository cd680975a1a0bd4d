#include "board/MoveCamera.h"

#include "platform/core/GameObject.h"
#include "platform/math/Euler.h"

using namespace s3d;

MoveCamera::MoveCamera(GameObject& owner) : Script(owner) {
  registerOperation("moveCamToOldPos", [this] { moveCamToOldPos(); });
}

void MoveCamera::start() {
  // Until the first call the camera stays where the scene put it.
  if (started_) return;
  started_ = true;
  camStartpos = transform().position();
  camEndPos = camStartpos;
  camEndRotation = transform();
  camTurnPos = transform().eulerAngles();
}

void MoveCamera::followCharaterPos(Vec3 charPos) {
  start();  // a token may call before this script's first frame
  setGoals(Vec3(charPos.x, 2.0f, charPos.z - 2.0f), Vec3(45, 0, 0));
}

void MoveCamera::moveCamToOldPos() {
  start();
  setGoals(camStartpos, Vec3(90, 0, 0));
}

// A step of the easing is a function of its goal and of the values it eases
// alone (on a transform without a parent). Most steps near the goal round to
// nothing; once one left its values as they were, so would the next, until
// the goal or the values change. The position and the angles stand apart:
// while a token walks the tilt has long arrived and only the position eases.
bool MoveCamera::positionStands() const {
  const Transform& t = transform();
  return positionStands_ && !t.parent() && t.localPosition() == stoodAt_;
}

// The turned transform is looked up through its reference once a call.
bool MoveCamera::turnStands(const Transform* turned) const {
  if (!turned) return true;
  return turnStands_ && !turned->parent() && turned->localRotation() == stoodTurned_;
}

bool MoveCamera::idle() const {
  const Transform* turned = camEndRotation.get();
  if (positionStands() && turnStands(turned)) return true;
  const Transform& t = transform();
  if (t.parent()) return false;
  const Vec3 position = t.position();
  if (position + (camEndPos - position) * kEase != position) return false;
  if (!turned) return true;
  if (turned->parent()) return false;
  const Vec3 angles = turned->eulerAngles();
  return glm::normalize(quatFromEuler(angles + (camTurnPos - angles) * kEase)) == turned->localRotation();
}

void MoveCamera::update() {
  Transform& t = transform();
  if (!positionStands()) {
    const Vec3 before = t.localPosition();
    const Vec3 position = t.position();
    t.setPosition(position + (camEndPos - position) * kEase);
    stoodAt_ = t.localPosition();
    positionStands_ = !t.parent() && stoodAt_ == before;
  }
  Transform* turned = camEndRotation.get();
  if (turned && !turnStands(turned)) {
    const Quat before = turned->localRotation();
    // Plain numbers, no wrap to the shorter way: the angles as the engine
    // reports them (0 up to 360) move straight toward the goal's.
    const Vec3 angles = turned->eulerAngles();
    turned->setEulerAngles(angles + (camTurnPos - angles) * kEase);
    stoodTurned_ = turned->localRotation();
    turnStands_ = !turned->parent() && stoodTurned_ == before;
  }
}

void MoveCamera::setGoals(Vec3 position, Vec3 angles) {
  if (position != camEndPos) positionStands_ = false;
  if (angles != camTurnPos) turnStands_ = false;
  camEndPos = position;
  camTurnPos = angles;
}
