// A per-element hit filter: a script on a user-interface element that may
// refuse pointer hits, for example while the element is inactive.
#pragma once

#include "platform/math/Types.h"

namespace s3d {

class Camera;

class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  // Whether a hit at this screen point counts for the element.
  virtual bool IsRaycastLocationValid(Vec2 screenPoint, Camera* eventCamera) = 0;
};

}  // namespace s3d
