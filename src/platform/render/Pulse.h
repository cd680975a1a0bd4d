// A render effect beside an object's MeshRenderer: its model swells and
// shrinks and turns to and fro about its up axis on unscaled time, so it
// keeps moving while the game is paused. The headless engine keeps it as
// data only.
#pragma once

#include "platform/core/Component.h"

namespace s3d {

class Pulse final : public Component {
 public:
  explicit Pulse(GameObject& owner) : Component(owner) {}

  float swell = 0.25f;      // of the size, either way
  float swellRate = 30;     // radians a second
  float shake = 0.25f;      // radians, either way
  float shakeRate = 45;     // radians a second
};

}  // namespace s3d
