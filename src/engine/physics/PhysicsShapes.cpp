// Bullet shapes from colliders, and the body properties that depend on them.

#include "engine/physics/PhysicsImpl.h"

#include <algorithm>
#include <glm/common.hpp>

#include "engine/core/Engine.h"

namespace s3d {

namespace {

// Turns "velocity × 1 / (1 + drag × step) each step" into Bullet's damping,
// which multiplies by (1 − damping) ^ step.
float bulletDamping(float drag) {
  if (drag <= 0) return 0;
  const double dt = Engine::kFixedStep;
  // One second holds 1 / step steps, so the factor per second is (1 + drag × step) ^ (-1 / step),
  // and damping is what is missing from 1. With a step of 0.02 and drag 1, that is 1 − 1.02 ^ -50,
  // about 0.63.
  return static_cast<float>(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt));
}

}  // namespace

// Expects a scale without negative parts, as refresh passes it. A collider of another type keeps
// the key's default values.
ShapeKey keyOf(const Collider& collider, Vec3 scale) {
  ShapeKey key;
  if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    key.kind = WorldShape::Kind::Box;
    // Half sizes: a size of (2, 1, 4) at scale (1, 3, 1) gives (1, 1.5, 2).
    key.dims = box->size() * scale * 0.5f;
  } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    key.kind = WorldShape::Kind::Sphere;
    key.dims = {sphere->radius() * std::max({scale.x, scale.y, scale.z}), 0, 0};
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    const int axis = capsule->direction();
    float across = 0;
    for (int i = 0; i < 3; ++i) {
      // A capsule stays round, so the larger of the two scales across its axis sets the radius.
      if (i != axis) across = std::max(across, scale[i]);
    }
    const float radius = capsule->radius() * across;
    const float halfHeight = capsule->height() * scale[axis] * 0.5f;
    key.kind = WorldShape::Kind::Capsule;
    // Stores half the straight part, without the caps. Radius 0.5 and height 2 along y at scale
    // (1, 3, 2) give radius 1, half height 3 and a half segment of 2. A capsule shorter than its
    // own width is clamped to 0 and becomes a sphere.
    key.dims = {radius, std::max(0.0f, halfHeight - radius), 0};
    key.axis = axis;
  }
  return key;
}

// Bullet does badly with shapes of no thickness; queries keep the exact sizes.
constexpr float kMinimumSize = 1e-4f;

std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& key) {
  switch (key.kind) {
    case WorldShape::Kind::Box: {
      // A flat box of size (1, 0, 1) gets the half sizes (0.5, 0.0001, 0.5).
      const Vec3 half = glm::max(key.dims, Vec3(kMinimumSize));
      auto box = std::make_unique<btBoxShape>(toBt(half));
      // Bullet rounds box corners by the margin, inside the box; keep the
      // margin within half the thinnest side.
      box->setMargin(std::min(box->getMargin(), 0.5f * std::min({half.x, half.y, half.z})));
      return box;
    }
    case WorldShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(key.dims.x, kMinimumSize));
    case WorldShape::Kind::Capsule: {
      const float radius = std::max(key.dims.x, kMinimumSize);
      // The key holds half the segment; Bullet wants the whole distance between the cap centres.
      const float length = 2 * key.dims.y;
      if (length <= 0) return std::make_unique<btSphereShape>(radius);
      if (key.axis == 0) return std::make_unique<btCapsuleShapeX>(radius, length);
      if (key.axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, length);
      return std::make_unique<btCapsuleShape>(radius, length);
    }
  }
  return std::make_unique<btEmptyShape>();
}

WorldShape worldShapeOf(const ShapeKey& key, const btTransform& pose) {
  WorldShape s;
  s.kind = key.kind;
  s.position = toVec3(pose.getOrigin());
  s.rotation = toQuat(pose.getRotation());
  // The same numbers are stored under each name, and the kind tells which of them count: for a
  // box, radius and halfSegment are merely its first two half sizes.
  s.halfExtents = key.dims;
  s.radius = key.dims.x;
  s.halfSegment = key.dims.y;
  s.axis = key.axis;
  return s;
}

void applyBodyProperties(BodyEntry& entry, const PhysicsSettings& settings) {
  const Rigidbody& rb = *entry.component;
  btRigidBody& body = *entry.body;
  const bool kinematic = rb.isKinematic();
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    // An empty shape cannot work out an inertia, so it is not asked for one.
    if (entry.solids.empty()) {
      // Nothing to measure: spin like a unit cube.
      inertia = btVector3(1, 1, 1) * (rb.mass() / 6);
    } else {
      body.getCollisionShape()->calculateLocalInertia(rb.mass(), inertia);
    }
  }
  // This call also changes the body's static flag according to the mass, so the flags are read
  // only afterwards.
  body.setMassProps(kinematic ? 0 : rb.mass(), inertia);
  // Mass 0 marks a Bullet body static; a kinematic body is moved, not fixed.
  int flags =
      body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  body.updateInertiaTensor();
  body.setGravity(rb.useGravity() && !kinematic ? toBt(settings.gravity) : btVector3(0, 0, 0));
  body.setDamping(bulletDamping(rb.drag()), bulletDamping(rb.angularDrag()));
  body.setSleepingThresholds(settings.sleepLinearThreshold, settings.sleepAngularThreshold);
  float smallestHalf = 0;
  if (!entry.solids.empty()) {
    btVector3 low, high;
    // Measured without rotation, in the body's own space, so the result does not depend on how the
    // body is turned.
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), low, high);
    const btVector3 half = (high - low) * 0.5f;
    smallestHalf = std::min({half.x(), half.y(), half.z()});
  }
  // The thinnest side decides: half sizes of (0.5, 0.1, 2) scale both fractions by 0.1. Without
  // solids the threshold is 0, which turns Bullet's own sweep off.
  body.setCcdMotionThreshold(settings.ccdMotionFraction * smallestHalf);
  body.setCcdSweptSphereRadius(settings.ccdSweptSphereFraction * smallestHalf);
  // Zero makes sweepCompounds skip this body, so a motion fraction of 0 switches off both kinds of
  // sweep.
  entry.ccdRadius = settings.ccdMotionFraction > 0 ? settings.ccdSweptSphereFraction * smallestHalf : 0;
  // Bullet keeps one friction and one restitution for a body, so the first solid speaks for the
  // whole compound. With no solids, the earlier values stay.
  if (!entry.solids.empty() && entry.solids[0]->component) {
    body.setFriction(entry.solids[0]->component->friction());
    body.setRestitution(entry.solids[0]->component->bounciness());
  }
}

}  // namespace s3d
