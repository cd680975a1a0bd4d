/*
 * Turns what lies under the pointer, and the state of the "Fire1" button, into calls on scripts. A
 * pass of afterInput() takes a fresh target from targetNow(), compares it with over_ from the pass
 * before and hands the outcome to send(). over_ and pressed_ carry the state from one pass to the
 * next; idle() reads them without changing either, and reset() empties both.
 */
#include "engine/physics/PointerEvents.h"
#include "engine/core/EngineKeyMaker.h"

#include "engine/core/Engine.h"
#include "engine/input/InputState.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/Script.h"
#include "platform/input/Input.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Rigidbody.h"

namespace s3d {

PointerEvents& PointerEvents::instance() {
  static PointerEvents* system = [] {
    auto* made = new PointerEvents();
    // Before the user-interface event system (50), in the frame's order.
    Engine::get().addSystem(made, SystemOrder::PointerEvents);
    return made;
  }();
  return *system;
}

void PointerEvents::send(const Target& target, Call call) {
  for (GameObject* object : {target.object.get(), target.bodyObject.get()}) {
    if (!object) continue;
    for (Script* script : object->getComponents<Script>()) {
      // A callback may deactivate or destroy what the next one would reach.
      if (object->isPendingDestroy() || !script->isActiveAndEnabled()) continue;
      switch (call) {
        case Call::Over:
          script->runOnPointerOver(kEngineKey);
          break;
        case Call::Exit:
          script->runOnPointerExit(kEngineKey);
          break;
        case Call::Drag:
          script->runOnPointerDrag(kEngineKey);
          break;
      }
    }
  }
}

PointerEvents::Target PointerEvents::targetNow() {
  Target now;
  // A lifted pointer is over nothing; the ray would be cast for no one.
  if (input::pointerLifted()) return now;
  if (Camera* camera = Camera::main()) {
    const Ray ray = camera->screenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (PhysicsWorld::instance().raycast(ray.origin, ray.direction, hit,
                                         camera->farClipPlane() - camera->nearClipPlane(),
                                         LayerMask::defaultRaycastLayers())) {
      now.object = hit.gameObject();
      Rigidbody* body = hit.rigidbody();
      // Left empty when the body sits on the collider's own object; send() would otherwise call
      // the same scripts twice.
      if (body && &body->gameObject() != hit.gameObject()) now.bodyObject = &body->gameObject();
    }
  }
  return now;
}

void PointerEvents::afterInput() {
  const Target now = targetNow();
  // Exit must go out before over_ is replaced, since over_ still names the object being left. Only
  // the collider's object is compared.
  if (over_.get() && over_.get() != now.get()) send(over_, Call::Exit);
  over_ = now;
  if (now.get()) send(now, Call::Over);

  if (Input::getButtonDown("Fire1")) {
    // The press picks the drag target; dragging starts with the next frame.
    pressed_ = now;
  } else if (Input::getButton("Fire1")) {
    // The call goes to what was pressed, not to what is under the pointer now. A press over
    // nothing leaves pressed_ empty, so holding the button and moving onto an object drags
    // nothing.
    if (pressed_.get()) send(pressed_, Call::Drag);
  } else {
    pressed_ = Target{};
  }
}

bool PointerEvents::idle() const {
  // pressed_ stays set until a pass finds the button up, so passes must go on until then.
  if (pressed_.get()) return false;
  const Target now = targetNow();
  if (now.object.get() != over_.object.get() || now.bodyObject.get() != over_.bodyObject.get()) return false;
  for (GameObject* object : {over_.object.get(), over_.bodyObject.get()}) {
    if (!object) continue;
    for (Script* script : object->getComponents<Script>()) {
      if (script->mayHandlePointerOver(kEngineKey)) return false;
    }
  }
  return true;
}

void PointerEvents::reset() {
  over_ = Target{};
  pressed_ = Target{};
}

}  // namespace s3d
