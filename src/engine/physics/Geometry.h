// Exact geometry of the three collider shapes in world space, for ray casts
// and overlap tests: where a ray enters a shape, whether a point lies in it,
// whether a sphere touches it. Bullet finds the candidates; these answer.
#pragma once

#include "platform/math/Types.h"

namespace s3d {

struct WorldShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                 // sphere, capsule
  float halfSegment = 0;               // capsule: half the distance between the cap centres
  int axis = 1;                        // capsule: local axis 0 x, 1 y, 2 z
};

// Inside or on the surface.
bool containsPoint(const WorldShape& shape, Vec3 point);

// Where a ray from outside the shape enters it: the distance along the unit
// direction (at most maxDistance) and the outward normal there.
bool rayEnters(const WorldShape& shape, Vec3 origin, Vec3 direction, float maxDistance, float& distance, Vec3& normal);

// The sphere touches or overlaps the shape.
bool overlapsSphere(const WorldShape& shape, Vec3 center, float radius);

}  // namespace s3d
