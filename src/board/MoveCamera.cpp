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
  camEndPos = Vec3(charPos.x, 2.0f, charPos.z - 2.0f);
  camTurnPos = Vec3(45, 0, 0);
  settled_ = false;
}

void MoveCamera::moveCamToOldPos() {
  start();
  camEndPos = camStartpos;
  camTurnPos = Vec3(90, 0, 0);
  settled_ = false;
}

bool MoveCamera::settled() const {
  if (!settled_ || transform().worldStamp() != settledStamp_) return false;
  return !camEndRotation || camEndRotation->worldStamp() == settledRotationStamp_;
}

bool MoveCamera::idle() const {
  if (settled()) return true;
  const Transform& t = transform();
  if (t.parent()) return false;
  const Vec3 position = t.position();
  if (position + (camEndPos - position) * kEase != position) return false;
  if (!camEndRotation) return true;
  if (camEndRotation->parent()) return false;
  const Vec3 angles = camEndRotation->eulerAngles();
  return glm::normalize(quatFromEuler(angles + (camTurnPos - angles) * kEase)) == camEndRotation->localRotation();
}

void MoveCamera::update() {
  if (settled()) return;
  Transform& t = transform();
  const Vec3 localBefore = t.localPosition();
  const Quat turnBefore = camEndRotation ? camEndRotation->localRotation() : Quat();
  const Vec3 position = t.position();
  t.setPosition(position + (camEndPos - position) * kEase);
  if (camEndRotation) {
    // Plain numbers, no wrap to the shorter way: the angles as the engine
    // reports them (0 up to 360) move straight toward the goal's.
    const Vec3 angles = camEndRotation->eulerAngles();
    camEndRotation->setEulerAngles(angles + (camTurnPos - angles) * kEase);
  }
  // The easing often stops a hair short of the goal, where a step rounds to
  // nothing: once a step left every value as it was, the next would too,
  // until a goal or the pose changes.
  settled_ = t.localPosition() == localBefore && (!camEndRotation || camEndRotation->localRotation() == turnBefore);
  if (settled_) {
    settledStamp_ = t.worldStamp();
    settledRotationStamp_ = camEndRotation ? camEndRotation->worldStamp() : 0;
  }
}
