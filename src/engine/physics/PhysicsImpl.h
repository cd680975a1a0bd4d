// The inside of the physics world, shared by its sources (shapes,
// placement, sync, sweeps, events, queries). Only engine/physics includes
// this; it pulls in Bullet.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsEntries.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace s3d {

// One contact or trigger overlap that began in a step, held by handles so
// that whatever a callback destroys or deactivates, the rest still resolve.
struct PhysicsEvent {
  struct Side {
    Handle collider;
    Handle body;
    Vec3 velocity{0, 0, 0};  // the body's velocity before the step
  };
  bool trigger = false;
  Side sides[2];
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};  // from side 1 toward side 0
  int contacts = 0;
};

// Bullet's world, with a look at the contacts its sweep of fast bodies adds
// ahead of time: those are predictions, not touches.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  bool isPredictive(const btPersistentManifold* manifold) const {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
      if (m_predictiveManifolds[i] == manifold) return true;
    }
    return false;
  }
};

inline const Actor* actorOf(const btCollisionObject* object) {
  return object ? static_cast<const Actor*>(object->getUserPointer()) : nullptr;
}

// The body an actor moves with: the body itself, or the body a trigger follows.
inline BodyEntry* bodyOf(const Actor& actor) {
  if (actor.body) return actor.body;
  return actor.collider ? actor.collider->owner : nullptr;
}

inline bool isTriggerActor(const Actor& actor) {
  return actor.collider && actor.collider->component && actor.collider->component->isTrigger();
}

inline bool isDynamic(const BodyEntry* body) { return body && body->component && !body->component->isKinematic(); }

// Which pairs the broadphase keeps: never a body with its own parts; solid
// pairs need a dynamic body on one side; trigger pairs need any body.
inline bool pairAllowed(const Actor& a, const Actor& b) {
  BodyEntry* bodyA = bodyOf(a);
  BodyEntry* bodyB = bodyOf(b);
  if (bodyA && bodyA == bodyB) return false;
  if (isTriggerActor(a) || isTriggerActor(b)) return bodyA || bodyB;
  return isDynamic(bodyA) || isDynamic(bodyB);
}

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const Actor* a = actorOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const Actor* b = actorOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (!a || !b) return true;
    return pairAllowed(*a, *b);
  }
};

inline btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

inline bool nearlyEqual(const btTransform& a, const btTransform& b) {
  constexpr float kTolerance = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance) return false;
  for (int row = 0; row < 3; ++row) {
    if ((a.getBasis()[row] - b.getBasis()[row]).length2() > kTolerance * kTolerance) return false;
  }
  return true;
}

inline bool isIdentity(const btTransform& t) { return nearlyEqual(t, btTransform::getIdentity()); }

inline bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Broadphase candidates in a box.
struct BoxCandidates final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>& found;
  explicit BoxCandidates(std::vector<const btCollisionObject*>& out) : found(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// A pair of actors, lower id first.
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

struct PairContact {
  PairKey key;
  const Actor* a = nullptr;  // the lower id
  const Actor* b = nullptr;
  int childA = -1;
  int childB = -1;
  int contacts = 0;
  float deepest = 0;  // the smallest contact distance (negative: penetrating)
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};  // from b toward a
};

// Shapes (PhysicsShapes.cpp): the numbers a collider's Bullet shape is made
// from, the shape itself, and the exact shape the queries test against.
ShapeKey keyOf(const Collider& collider, Vec3 scale);
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& key);
WorldShape worldShapeOf(const ShapeKey& key, const btTransform& pose);

// Bullet's pools for contact manifolds and pair algorithms, made whole (and
// every page written) when a world is made: its default of 4096 of each
// holds 4.4 MB for scenes that touch at most a few dozen pairs at once (the
// board's busiest frame had 17). A pool that runs out takes more from the
// heap, so a larger scene still works.
inline btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct PhysicsWorld::Impl {
  // Entries first, so that Bullet's world (declared after them) goes first
  // and still finds its objects while it lets go of them.
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // freed once no Bullet object uses them

  PhysicsSettings settings;
  PairFilter filter;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration =
      std::make_unique<btDefaultCollisionConfiguration>(poolSizes());
  std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  std::unique_ptr<DynamicsWorld> world =
      std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());

  std::uint64_t nextId = 1;
  bool structureDirty = false;
  bool queriesStale = true;
  std::vector<PairKey> touching;      // pairs in contact after the last step, sorted
  std::vector<PairKey> nextTouching;  // kept to reuse its storage
  std::vector<PairContact> touches;   // the same
  std::vector<PhysicsEvent> events;   // the same, between the steps' dispatches
  std::int64_t steps = 0;
  bool timingSteps = false;
  double stepSeconds = 0;
  bool timingBullet = false;
  double bulletSeconds = 0;

  Impl();
  ~Impl();
  void applySettings();

  // Placement (PhysicsPlacement.cpp): which colliders are in the world and how.
  static BodyEntry* ownerOf(const Collider& collider);
  static bool wanted(const Component& c);
  void retire(std::unique_ptr<btCollisionShape> shape);
  void wakeAround(const btCollisionObject& object);
  void removeOwnObject(ColliderEntry& c);
  void removeBody(BodyEntry& b);
  void addBody(BodyEntry& b);
  void refresh(ColliderEntry& c);
  void addOwnObject(ColliderEntry& c);
  void rebuildBody(BodyEntry& b, bool want);
  void syncStructure();

  // Sync (PhysicsSync.cpp): transforms into the world and back.
  void teleport(BodyEntry& b, const btTransform& pose);
  void placeFollowers(BodyEntry& b);
  void followTransform(BodyEntry& b);
  void sync();
  void writeBack();

  // Sweeps (PhysicsSweeps.cpp).
  void sweepCompounds();

  // Events (PhysicsEvents.cpp).
  static Collider* colliderOf(const Actor& actor, int child);
  static bool sideOf(const Actor& actor, int child, PhysicsEvent::Side& side);
  // The events of the last step, into `events` (emptied first).
  void collectEvents(std::vector<PhysicsEvent>& events);

  // Queries (PhysicsQueries.cpp).
  void prepareQueries();
  std::vector<ColliderEntry*> collidersOf(const std::vector<const btCollisionObject*>& objects) const;
};

}  // namespace s3d
