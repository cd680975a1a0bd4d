// The user-interface event system, as scripts see it: whether the pointer
// is over an element that catches hits, and which element that is.
#pragma once

#include "platform/math/Types.h"

namespace s3d {

class GameObject;

class EventSystem {
 public:
  // The topmost element under the screen point that catches hits (visible,
  // raycast target, active, accepted by its hit filters), or nullptr.
  static GameObject* topmostTarget(Vec2 screenPoint);
  static bool isPointerOverUi();
  // While "Fire1" is held: whether the press began over such an element.
  // A drag that began on a control belongs to the control, so scene objects
  // behind it leave it alone even once the pointer has moved off it.
  static bool pressBeganOverUi();
};

}  // namespace s3d
