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

  // How far round the light's own object its shadows reach; 0 lets them
  // cover everything drawn. A scene much wider than one view (models
  // standing round a camera that turns to them) puts its sun where the
  // camera looks and names a reach, so that the shadows of what is in view
  // get the whole map.
  float shadowReach = 0;
};

}  // namespace s3d
