#include "screens/Rotate_Me.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/EventSystem.h"
#include "screens/Event_Master.h"

using namespace s3d;

Rotate_Me::Rotate_Me(GameObject& owner) : Script(owner) {}

float Rotate_Me::dragTurnDegrees(float axisValue, std::int32_t factor) {
  return axisValue * static_cast<float>(factor) * 0.017453292f * -15.0f;
}

void Rotate_Me::start() {
  myTrans = transform();
  Event_Master* hub = Event_Master::myInstance.get();
  if (!hub) {
    log::warn("Rotate_Me on \"{}\": the scene has no event hub; the model will not reset with the camera",
              gameObject().name());
    return;
  }
  hub->subscribeDragEnableDisable(this, &Rotate_Me::dragEnalbeDisable);
  hub->subscribeResetButtonPressed(this, &Rotate_Me::resetPosNow);
  subscribed_ = true;
}

void Rotate_Me::onDisable() {
  // Once off, the model stays deaf to the hub: it subscribes only before
  // its first frame.
  if (!subscribed_) return;
  if (Event_Master* hub = Event_Master::myInstance.get()) {
    hub->unsubscribeDragEnableDisable(this, &Rotate_Me::dragEnalbeDisable);
    hub->unsubscribeResetButtonPressed(this, &Rotate_Me::resetPosNow);
  }
  subscribed_ = false;
}

void Rotate_Me::onPointerDrag() {
  if (EventSystem::pressBeganOverUi()) return;
  const float h = Input::getAxis(myX);
  Transform& t = myTrans ? *myTrans : transform();
  t.rotate({0, 1, 0}, dragTurnDegrees(h, rotSpeed), Space::Self);
}

void Rotate_Me::onPointerOver() {
  if (!myAnimator) return;
  if (EventSystem::isPointerOverUi()) {
    // A control in front of the model has the pointer: as good as leaving.
    if (hovering_) onPointerExit();
    return;
  }
  hovering_ = true;
  myAnimator->ensurePlaying(movingAnimationName);
}

void Rotate_Me::onPointerExit() {
  hovering_ = false;
  if (!myAnimator) return;
  myAnimator->play(idealAnimatinoName);
}

void Rotate_Me::dragEnalbeDisable(bool canDragEnalbe) {
  // Dragging itself is never switched off; a turn of the camera only sends
  // the model back to rest once it has had two seconds to finish.
  if (!canDragEnalbe) startRoutine(resetPosAfterDelay());
}

Routine Rotate_Me::resetPosAfterDelay() {
  co_await WaitForSeconds{2.0f};
  resetPosNow();
}

void Rotate_Me::resetPosNow() {
  Transform& t = myTrans ? *myTrans : transform();
  t.setEulerAngles(resetToOriginal);
}
