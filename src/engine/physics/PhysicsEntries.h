// What the world keeps for each rigid body and collider, in Bullet's terms.
// Only the engine's physics sources include this (it pulls in Bullet).
//
// Each Bullet collision object stands for an Actor: a rigid body (whose
// solid colliders make its shape, directly when there is one collider at
// the body's origin, as a compound otherwise) or a collider with an object
// of its own (a static collider, or a trigger: a trigger of a body follows
// the body but never pushes it).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Geometry.h"
#include "platform/math/Types.h"
#include "platform/physics/PhysicsSettings.h"

namespace s3d {

class Collider;
class Rigidbody;
struct BodyEntry;
struct ColliderEntry;

struct Actor {
  std::uint64_t id = 0;               // creation order across bodies and colliders
  BodyEntry* body = nullptr;          // a rigid body
  ColliderEntry* collider = nullptr;  // or a collider with its own object
};

// Where a collider is in the world.
enum class Placement {
  Out,       // not simulated: inactive, disabled or gone
  Static,    // its own fixed object
  Solid,     // part of a body's shape
  Follower,  // a trigger of a body: its own object, moved with the body
};

// The numbers a built Bullet shape was made from, to tell when it must change.
struct ShapeKey {
  WorldShape::Kind kind = WorldShape::Kind::Box;
  Vec3 dims{-1, -1, -1};  // box: half extents; sphere: (radius); capsule: (radius, half segment)
  int axis = 1;
  friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

struct ColliderEntry {
  Collider* component = nullptr;  // nullptr once the collider is gone
  std::uint64_t id = 0;
  Placement placement = Placement::Out;
  BodyEntry* owner = nullptr;  // Solid and Follower
  std::unique_ptr<btCollisionShape> shape;
  ShapeKey key;
  btTransform local = btTransform::getIdentity();  // pose relative to the owner
  std::uint64_t stamp = UINT64_MAX;                // the transform's worldStamp when last read
  bool dirty = true;                               // size, centre or material changed
  Actor actor;
  std::unique_ptr<btCollisionObject> object;  // Static and Follower
  bool inWorld = false;                       // the own object is in Bullet's world
  WorldShape world;                           // for queries
};

struct BodyEntry {
  Rigidbody* component = nullptr;  // nullptr once the body is gone
  std::uint64_t id = 0;
  Actor actor;
  std::unique_ptr<btCollisionShape> shape;  // compound or empty shape (a direct shape is the collider's)
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> solids;     // in child order
  std::vector<ColliderEntry*> followers;  // its triggers
  bool compound = false;
  bool inWorld = false;
  bool rebuild = true;  // shape, mass properties or kinematic flag must be set again
  std::uint64_t stamp = UINT64_MAX;
  Vec3 writtenPosition{0, 0, 0};
  Quat writtenRotation{1, 0, 0, 0};
  bool hasMove = false;  // movePosition/moveRotation pending for the next step
  btTransform moveTarget = btTransform::getIdentity();
  btVector3 positionBeforeStep{0, 0, 0};
  btVector3 velocityBeforeStep{0, 0, 0};
  bool movesThisStep = true;  // awake (or moved by a script) when the step began
  float ccdRadius = 0;        // swept sphere for compound shapes, which Bullet's own sweep skips
};

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Applies mass, inertia, damping, gravity, sleep thresholds, the sweep of
// fast bodies and the material of the component to the Bullet body (the
// shape must be current for the inertia).
void applyBodyProperties(BodyEntry& entry, const PhysicsSettings& settings);

}  // namespace s3d
