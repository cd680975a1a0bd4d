// A half-line in world space: an origin and a unit direction.
#pragma once

#include <glm/geometric.hpp>

#include "platform/math/Types.h"

namespace s3d {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};

  Ray() = default;
  // The direction is made unit length; a zero direction stays zero.
  Ray(Vec3 from, Vec3 towards) : origin(from), direction(towards) {
    const float length = glm::length(towards);
    if (length > 0) direction = towards / length;
  }

  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace s3d
