// A hit filter for a user-interface element: while the element's object is
// not active in the scene, it catches no pointer hits.
#pragma once

#include "platform/core/Script.h"
#include "platform/ui/RaycastFilter.h"

class IgnoreUiRaycastWhenInactive : public s3d::Script, public s3d::RaycastFilter {
 public:
  explicit IgnoreUiRaycastWhenInactive(s3d::GameObject& owner) : s3d::Script(owner) {}

  bool IsRaycastLocationValid(s3d::Vec2 screenPoint, s3d::Camera* eventCamera) override;
};
