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
}

void MoveCamera::moveCamToOldPos() {
  start();
  camEndPos = camStartpos;
  camTurnPos = Vec3(90, 0, 0);
}

bool MoveCamera::idle() const {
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
  Transform& t = transform();
  const Vec3 position = t.position();
  t.setPosition(position + (camEndPos - position) * kEase);
  if (camEndRotation) {
    // Plain numbers, no wrap to the shorter way: the angles as the engine
    // reports them (0 up to 360) move straight toward the goal's.
    const Vec3 angles = camEndRotation->eulerAngles();
    camEndRotation->setEulerAngles(angles + (camTurnPos - angles) * kEase);
  }
}
