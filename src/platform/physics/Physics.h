// Queries of the physics world and its settings: ray casts from a point or
// from a camera ray, sphere overlap tests, gravity.
//
// Ray casts answer the first collider along the ray whose object's layer is
// in the mask; triggers are hit like solid colliders. A collider that holds
// the ray's origin (inside or on its surface) is not reported; the ray goes
// on to what lies beyond it.
#pragma once

#include <limits>
#include <vector>

#include "platform/math/Types.h"
#include "platform/physics/Layers.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/Ray.h"
#include "platform/physics/RaycastHit.h"

namespace s3d {

class Collider;

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // A zero or non-finite direction, or a negative length, is logged and hits nothing.
  static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::defaultRaycastLayers());
  static bool raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::defaultRaycastLayers());
  static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::defaultRaycastLayers());

  // Every collider on the mask's layers that touches or lies inside the
  // sphere, in the order the colliders were made.
  static std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = LayerMask::everything());
  static bool checkSphere(Vec3 center, float radius, LayerMask mask = LayerMask::everything());

  static Vec3 gravity();
  static void setGravity(Vec3 unitsPerSecondSquared);

  static PhysicsSettings settings();
  // Applies at once to every body; values out of range are logged and the
  // old value of that field is kept.
  static void setSettings(const PhysicsSettings& settings);
};

}  // namespace s3d
