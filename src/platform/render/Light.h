// A scene's own sun: a directional light shining along its object's forward
// (the rotated +z). A scene without one is lit by the renderer's sun, high
// up on the left of the board. Parented to a camera it turns with it, so
// whatever that camera faces is lit from the front. The headless engine
// keeps it as data only; the renderer reads the first active one.
#pragma once

#include "platform/core/Component.h"

namespace s3d {

class Light final : public Component {
 public:
  explicit Light(GameObject& owner) : Component(owner) {}
};

}  // namespace s3d
