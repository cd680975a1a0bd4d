// The number of the die face a marker collider sits on, read by the face
// reading's upward ray.
#pragma once

#include "platform/core/Script.h"

#include <cstdint>

class DieValue : public s3d::Script {
 public:
  explicit DieValue(s3d::GameObject& owner, std::int32_t value = 1) : Script(owner), dieValue(value) {}

  std::int32_t dieValue = 1;  // 1..6, set in the scene
};
