// What a script is told when a contact of its object begins: the other side
// of the contact and how the two met.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Types.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace s3d {

struct Collision {
  // The other object: its body's object, or the collider's own object when
  // the other collider is static.
  Ref<GameObject> gameObject;
  // The other collider that touched.
  Ref<Collider> collider;
  // The other body; empty for a static collider.
  Ref<Rigidbody> rigidbody;
  // The first contact point in world space, and the contact normal pointing
  // from the other object toward this one.
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  // This object's velocity minus the other's, just before the step in which
  // they met (units per second).
  Vec3 relativeVelocity{0, 0, 0};
  int contactCount = 0;

  Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

}  // namespace s3d
