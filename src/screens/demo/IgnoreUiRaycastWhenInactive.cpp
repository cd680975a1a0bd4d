/*
 * Accepts a hit by the object's active state alone; the point and camera play no part.
 */
#include "screens/demo/IgnoreUiRaycastWhenInactive.h"

#include "platform/core/GameObject.h"

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(s3d::Vec2 /*screenPoint*/, s3d::Camera* /*eventCamera*/) {
  return gameObject().activeInHierarchy();
}
