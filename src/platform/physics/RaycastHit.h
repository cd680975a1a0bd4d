// What a ray cast found: the first collider along the ray, where and how far.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Types.h"
#include "platform/physics/Collider.h"

namespace s3d {

struct RaycastHit {
  Ref<Collider> collider;
  Vec3 point{0, 0, 0};   // world point where the ray enters the collider
  Vec3 normal{0, 0, 0};  // the surface's outward normal there
  float distance = 0;    // from the ray's origin, in units

  // The collider's object and transform, or nullptr when nothing was hit.
  GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
  // The body the collider is part of, or nullptr.
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

}  // namespace s3d
