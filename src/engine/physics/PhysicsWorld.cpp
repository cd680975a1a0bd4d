#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsEntries.h"
#include "engine/physics/PointerEvents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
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

namespace {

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

const Actor* actorOf(const btCollisionObject* object) {
  return object ? static_cast<const Actor*>(object->getUserPointer()) : nullptr;
}

// The body an actor moves with: the body itself, or the body a trigger follows.
BodyEntry* bodyOf(const Actor& actor) {
  if (actor.body) return actor.body;
  return actor.collider ? actor.collider->owner : nullptr;
}

bool isTriggerActor(const Actor& actor) {
  return actor.collider && actor.collider->component && actor.collider->component->isTrigger();
}

bool isDynamic(const BodyEntry* body) { return body && body->component && !body->component->isKinematic(); }

// Which pairs the broadphase keeps: never a body with its own parts; solid
// pairs need a dynamic body on one side; trigger pairs need any body.
bool pairAllowed(const Actor& a, const Actor& b) {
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

// Turns "velocity × 1 / (1 + drag × step) each step" into Bullet's damping,
// which multiplies by (1 − damping) ^ step.
float bulletDamping(float drag) {
  if (drag <= 0) return 0;
  const double dt = Engine::kFixedStep;
  return static_cast<float>(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt));
}

ShapeKey keyOf(const Collider& collider, Vec3 scale) {
  ShapeKey key;
  if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    key.kind = WorldShape::Kind::Box;
    key.dims = box->size() * scale * 0.5f;
  } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    key.kind = WorldShape::Kind::Sphere;
    key.dims = {sphere->radius() * std::max({scale.x, scale.y, scale.z}), 0, 0};
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    const int axis = capsule->direction();
    float across = 0;
    for (int i = 0; i < 3; ++i) {
      if (i != axis) across = std::max(across, scale[i]);
    }
    const float radius = capsule->radius() * across;
    const float halfHeight = capsule->height() * scale[axis] * 0.5f;
    key.kind = WorldShape::Kind::Capsule;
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
  s.halfExtents = key.dims;
  s.radius = key.dims.x;
  s.halfSegment = key.dims.y;
  s.axis = key.axis;
  return s;
}

btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

bool nearlyEqual(const btTransform& a, const btTransform& b) {
  constexpr float kTolerance = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance) return false;
  for (int row = 0; row < 3; ++row) {
    if ((a.getBasis()[row] - b.getBasis()[row]).length2() > kTolerance * kTolerance) return false;
  }
  return true;
}

bool isIdentity(const btTransform& t) { return nearlyEqual(t, btTransform::getIdentity()); }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Broadphase candidates along a ray or in a box.
struct RayCandidates final : btBroadphaseRayCallback {
  std::vector<const btCollisionObject*>& found;
  RayCandidates(const btVector3& from, const btVector3& to, std::vector<const btCollisionObject*>& out) : found(out) {
    const btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = direction.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct BoxCandidates final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>& found;
  explicit BoxCandidates(std::vector<const btCollisionObject*>& out) : found(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// The sweep that keeps a fast compound body from passing through what lies
// ahead; Bullet sweeps only bodies of one convex shape itself.
struct CompoundSweep final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  CompoundSweep(const btVector3& from, const btVector3& to, const btCollisionObject* me)
      : ClosestConvexResultCallback(from, to), self(me) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == self || !other->hasContactResponse()) return false;
    const Actor* a = actorOf(self);
    const Actor* b = actorOf(other);
    return a && b && pairAllowed(*a, *b);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    btVector3 normal = result.m_hitNormalLocal;
    if (!normalInWorldSpace) normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
    // Moving away from the surface: not in the way.
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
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

}  // namespace

struct PhysicsWorld::Impl {
  // Entries first, so that Bullet's world (declared after them) goes first
  // and still finds its objects while it lets go of them.
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // freed once no Bullet object uses them

  PhysicsSettings settings;
  PairFilter filter;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration = std::make_unique<btDefaultCollisionConfiguration>();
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
  std::int64_t steps = 0;

  Impl() {
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping and static objects keep their boxes; whatever moves them by
    // hand updates the box itself.
    world->setForceUpdateAllAabbs(false);
    applySettings();
  }

  ~Impl() {
    for (auto& b : bodies) {
      if (b->component) b->component->entry_ = nullptr;
    }
    for (auto& c : colliders) {
      if (c->component) c->component->entry_ = nullptr;
    }
  }

  void applySettings() {
    world->setGravity(toBt(settings.gravity));
    world->getSolverInfo().m_numIterations = settings.solverIterations;
    gDeactivationTime = settings.sleepTime;
    for (auto& b : bodies) {
      if (b->component) applyBodyProperties(*b, settings);
    }
  }

  // --- placement ---------------------------------------------------------

  static BodyEntry* ownerOf(const Collider& collider) {
    for (const Transform* t = &collider.transform(); t; t = t->parent()) {
      if (auto* rb = t->gameObject().getComponent<Rigidbody>(); rb && rb->entry_) return rb->entry_;
    }
    return nullptr;
  }

  static bool wanted(const Component& c) {
    return c.gameObject().activeInHierarchy() && !c.gameObject().isPendingDestroy();
  }

  void retire(std::unique_ptr<btCollisionShape> shape) {
    if (shape) retired.push_back(std::move(shape));
  }

  // Wakes the bodies near a static object that appears, moves or goes, so
  // that nothing sleeps on a floor that has gone or misses a trigger that
  // has appeared around it.
  void wakeAround(const btCollisionObject& object) {
    btVector3 low, high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    const btVector3 slack(0.05f, 0.05f, 0.05f);
    std::vector<const btCollisionObject*> near;
    BoxCandidates candidates(near);
    broadphase->aabbTest(low - slack, high + slack, candidates);
    for (const btCollisionObject* other : near) {
      const Actor* actor = actorOf(other);
      if (actor && actor->body && actor->body->inWorld) actor->body->body->activate(true);
    }
  }

  void removeOwnObject(ColliderEntry& c) {
    if (!c.inWorld) return;
    if (c.placement != Placement::Follower) wakeAround(*c.object);
    world->removeCollisionObject(c.object.get());
    c.inWorld = false;
  }

  void removeBody(BodyEntry& b) {
    if (!b.inWorld) return;
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  void addBody(BodyEntry& b) {
    if (b.inWorld) return;
    world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    b.body->activate(true);
  }

  // Reads a collider's size and pose from its component and transform; marks
  // what must be rebuilt.
  void refresh(ColliderEntry& c) {
    const Collider& component = *c.component;
    const Transform& t = component.transform();
    const ShapeKey key = keyOf(component, glm::abs(t.lossyScale()));
    const bool newShape = !c.shape || key != c.key;
    if (newShape) {
      retire(std::exchange(c.shape, makeShape(key)));
      c.key = key;
    }
    const btTransform pose(toBt(t.rotation()), toBt(t.transformPoint(component.center())));
    switch (c.placement) {
      case Placement::Out:
        break;
      case Placement::Static:
        if (newShape || c.dirty) removeOwnObject(c);  // added again with the new shape
        if (c.object && c.inWorld && !nearlyEqual(c.object->getWorldTransform(), pose)) {
          wakeAround(*c.object);
          c.object->setWorldTransform(pose);
          world->updateSingleAabb(c.object.get());
          wakeAround(*c.object);
        }
        break;
      case Placement::Solid: {
        const btTransform local = poseOf(c.owner->component->transform()).inverse() * pose;
        if (newShape || c.dirty || !nearlyEqual(local, c.local)) c.owner->rebuild = true;
        c.local = local;
        break;
      }
      case Placement::Follower:
        c.local = poseOf(c.owner->component->transform()).inverse() * pose;
        if (newShape || c.dirty) removeOwnObject(c);
        break;
    }
    c.world = worldShapeOf(key, pose);
    c.stamp = t.worldStamp();
    c.dirty = false;
    queriesStale = true;
  }

  void addOwnObject(ColliderEntry& c) {
    if (c.inWorld) return;
    if (!c.object) {
      c.object = std::make_unique<btCollisionObject>();
      c.object->setUserPointer(&c.actor);
    }
    const Collider& component = *c.component;
    c.object->setCollisionShape(c.shape.get());
    int flags =
        c.placement == Placement::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (component.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    c.object->setFriction(component.friction());
    c.object->setRestitution(component.bounciness());
    if (c.placement == Placement::Follower) {
      c.object->setWorldTransform(c.owner->body->getWorldTransform() * c.local);
    } else {
      const Transform& t = component.transform();
      c.object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(component.center()))));
    }
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Static objects never move by themselves: asleep, Bullet skips their
    // pairs with sleeping bodies.
    c.object->forceActivationState(c.placement == Placement::Static ? ISLAND_SLEEPING : ACTIVE_TAG);
    c.inWorld = true;
    if (c.placement == Placement::Static) wakeAround(*c.object);
  }

  void rebuildBody(BodyEntry& b, bool want) {
    removeBody(b);
    for (ColliderEntry* f : b.followers) removeOwnObject(*f);  // their pairs depend on the body's kind
    btRigidBody& body = *b.body;
    std::unique_ptr<btCollisionShape> old = std::move(b.shape);
    b.compound = false;
    if (b.solids.size() == 1 && isIdentity(b.solids[0]->local)) {
      body.setCollisionShape(b.solids[0]->shape.get());
    } else if (b.solids.empty()) {
      b.shape = std::make_unique<btEmptyShape>();
      body.setCollisionShape(b.shape.get());
    } else {
      auto compound = std::make_unique<btCompoundShape>();
      for (ColliderEntry* s : b.solids) compound->addChildShape(s->local, s->shape.get());
      body.setCollisionShape(compound.get());
      b.shape = std::move(compound);
      b.compound = true;
    }
    retire(std::move(old));
    applyBodyProperties(b, settings);
    b.rebuild = false;
    if (want) addBody(b);
  }

  void syncStructure() {
    structureDirty = false;
    // Where each collider belongs now.
    for (auto& entry : colliders) {
      ColliderEntry& c = *entry;
      Placement placement = Placement::Out;
      BodyEntry* owner = nullptr;
      if (c.component && c.component->enabled() && wanted(*c.component)) {
        owner = ownerOf(*c.component);
        placement = !owner ? Placement::Static : c.component->isTrigger() ? Placement::Follower : Placement::Solid;
      }
      if (placement == c.placement && owner == c.owner) continue;
      removeOwnObject(c);
      if (c.owner) c.owner->rebuild = true;
      if (owner) owner->rebuild = true;
      c.placement = placement;
      c.owner = owner;
      c.dirty = true;
      if (placement != Placement::Out) refresh(c);
    }
    for (auto& entry : bodies) {
      BodyEntry& b = *entry;
      b.solids.clear();
      b.followers.clear();
    }
    for (auto& entry : colliders) {
      ColliderEntry& c = *entry;
      if (c.placement == Placement::Solid) c.owner->solids.push_back(&c);
      if (c.placement == Placement::Follower) c.owner->followers.push_back(&c);
    }
    for (auto& entry : bodies) {
      BodyEntry& b = *entry;
      const bool want = b.component && wanted(*b.component);
      if (!want) {
        removeBody(b);
        continue;
      }
      if (b.rebuild) {
        rebuildBody(b, want);
      } else {
        addBody(b);
      }
    }
    // Forget what is gone, now that Bullet no longer refers to it.
    std::erase_if(colliders, [this](const std::unique_ptr<ColliderEntry>& c) {
      if (c->component) return false;
      removeOwnObject(*c);
      retire(std::move(c->shape));
      return true;
    });
    std::erase_if(bodies, [this](const std::unique_ptr<BodyEntry>& b) {
      if (b->component) return false;
      removeBody(*b);
      return true;
    });
    queriesStale = true;
  }

  void teleport(BodyEntry& b, const btTransform& pose) {
    btRigidBody& body = *b.body;
    if (body.isKinematicObject()) {
      // No sweep: the move is a jump, not a motion that pushes.
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
    } else {
      body.setCenterOfMassTransform(pose);
    }
    body.activate(true);
    if (b.inWorld) world->updateSingleAabb(&body);
    b.writtenPosition = toVec3(pose.getOrigin());
    b.writtenRotation = toQuat(pose.getRotation());
    placeFollowers(b);
    queriesStale = true;
  }

  void placeFollowers(BodyEntry& b) {
    for (ColliderEntry* f : b.followers) {
      if (!f->inWorld) continue;
      const btTransform pose = b.body->getWorldTransform() * f->local;
      f->object->setWorldTransform(pose);
      f->object->setInterpolationWorldTransform(pose);
      f->object->forceActivationState(b.body->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
      world->updateSingleAabb(f->object.get());
    }
  }

  // Teleports a body whose transform a script moved since the world last
  // wrote it.
  void followTransform(BodyEntry& b) {
    if (!b.inWorld || !b.component) return;
    const Transform& t = b.component->transform();
    const std::uint64_t stamp = t.worldStamp();
    if (stamp == b.stamp) return;
    teleport(b, poseOf(t));
    b.stamp = stamp;
  }

  void sync() {
    if (structureDirty) syncStructure();
    for (auto& b : bodies) followTransform(*b);
    for (auto& entry : colliders) {
      ColliderEntry& c = *entry;
      if (c.placement == Placement::Out) continue;
      if (c.dirty || c.component->transform().worldStamp() != c.stamp) refresh(c);
    }
    bool rebuilt = false;
    for (auto& b : bodies) {
      if (b->rebuild && b->component) {
        rebuildBody(*b, wanted(*b->component));
        rebuilt = true;
      }
    }
    for (auto& entry : colliders) {
      ColliderEntry& c = *entry;
      if ((c.placement == Placement::Static || c.placement == Placement::Follower) && !c.inWorld) {
        addOwnObject(c);
        if (c.placement == Placement::Follower) rebuilt = true;
      }
    }
    if (rebuilt) {
      for (auto& b : bodies) {
        if (b->inWorld) placeFollowers(*b);
      }
    }
    retired.clear();
  }

  // After a step: every moved body's pose goes to its transform.
  void writeBack() {
    for (auto& entry : bodies) {
      BodyEntry& b = *entry;
      b.hasMove = false;
      // A body asleep through the step has not moved.
      if (!b.inWorld || !b.component || !b.movesThisStep) continue;
      Transform& t = b.component->transform();
      const btTransform& pose = b.body->getWorldTransform();
      const Vec3 position = toVec3(pose.getOrigin());
      const Quat rotation = toQuat(pose.getRotation());
      if (position != b.writtenPosition || rotation != b.writtenRotation) {
        t.setPosition(position);
        t.setRotation(rotation);
        b.writtenPosition = position;
        b.writtenRotation = rotation;
      }
      b.stamp = t.worldStamp();
      for (ColliderEntry* s : b.solids) s->stamp = s->component->transform().worldStamp();
      for (ColliderEntry* f : b.followers) f->stamp = f->component->transform().worldStamp();
      placeFollowers(b);
    }
  }

  void sweepCompounds() {
    for (auto& entry : bodies) {
      BodyEntry& b = *entry;
      btRigidBody& body = *b.body;
      if (!b.inWorld || !b.compound || b.ccdRadius <= 0 || body.isStaticOrKinematicObject() || !body.isActive())
        continue;
      const btVector3 from = b.positionBeforeStep;
      const btVector3 to = body.getWorldTransform().getOrigin();
      if ((to - from).length2() <= body.getCcdSquareMotionThreshold()) continue;
      btSphereShape sphere(b.ccdRadius);
      CompoundSweep sweep(from, to, &body);
      world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), sweep);
      if (!sweep.hasHit()) continue;
      btTransform clamped = body.getWorldTransform();
      clamped.setOrigin(from.lerp(to, sweep.m_closestHitFraction));
      body.setCenterOfMassTransform(clamped);
    }
  }

  // The colliders an actor stands for and its side of an event.
  static Collider* colliderOf(const Actor& actor, int child) {
    if (actor.body) {
      const auto& solids = actor.body->solids;
      if (solids.empty()) return nullptr;
      const auto index = static_cast<std::size_t>(child);
      return child >= 0 && index < solids.size() ? solids[index]->component : solids[0]->component;
    }
    return actor.collider ? actor.collider->component : nullptr;
  }

  static bool sideOf(const Actor& actor, int child, PhysicsEvent::Side& side) {
    Collider* collider = colliderOf(actor, child);
    if (!collider) return false;
    side.collider = collider->handle();
    BodyEntry* body = bodyOf(actor);
    if (body && body->component) {
      side.body = body->component->handle();
      side.velocity = toVec3(body->velocityBeforeStep);
    }
    return true;
  }

  // The pairs that touch after this step; those that did not before are
  // the events. A trigger overlap begins only once the shapes really
  // overlap and lasts while Bullet keeps contact points for the pair, so
  // that a body grazing the trigger's edge does not enter and leave.
  std::vector<PhysicsEvent> collectEvents() {
    touches.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      const int count = m->getNumContacts();
      if (count == 0 || world->isPredictive(m)) continue;
      const Actor* actor0 = actorOf(m->getBody0());
      const Actor* actor1 = actorOf(m->getBody1());
      if (!actor0 || !actor1) continue;
      const btManifoldPoint& first = m->getContactPoint(0);
      const bool swap = actor0->id > actor1->id;
      PairContact& pair = touches.emplace_back();
      pair.key = swap ? PairKey{actor1->id, actor0->id} : PairKey{actor0->id, actor1->id};
      pair.a = swap ? actor1 : actor0;
      pair.b = swap ? actor0 : actor1;
      pair.childA = swap ? first.m_index1 : first.m_index0;
      pair.childB = swap ? first.m_index0 : first.m_index1;
      pair.contacts = count;
      pair.deepest = first.getDistance();
      for (int p = 1; p < count; ++p) pair.deepest = std::min(pair.deepest, m->getContactPoint(p).getDistance());
      pair.point = toVec3((first.getPositionWorldOnA() + first.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points from body 1 toward body 0.
      pair.normal = toVec3(swap ? -first.m_normalWorldOnB : first.m_normalWorldOnB);
    }
    // One entry per pair of actors (a compound body touches through several
    // manifolds), the first manifold's point standing for the pair.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const PairContact& x, const PairContact& y) { return x.key < y.key; });
    std::vector<PhysicsEvent> events;
    nextTouching.clear();
    for (std::size_t i = 0; i < touches.size();) {
      PairContact pair = touches[i];
      for (++i; i < touches.size() && touches[i].key == pair.key; ++i) {
        pair.contacts += touches[i].contacts;
        pair.deepest = std::min(pair.deepest, touches[i].deepest);
      }
      const bool trigger = isTriggerActor(*pair.a) || isTriggerActor(*pair.b);
      const bool before = std::binary_search(touching.begin(), touching.end(), pair.key);
      if (trigger && !before && pair.deepest > 0) continue;
      nextTouching.push_back(pair.key);
      if (before) continue;
      PhysicsEvent event;
      event.trigger = trigger;
      event.point = pair.point;
      event.normal = pair.normal;
      event.contacts = pair.contacts;
      if (sideOf(*pair.a, pair.childA, event.sides[0]) && sideOf(*pair.b, pair.childB, event.sides[1])) {
        events.push_back(event);
      }
    }
    touching.swap(nextTouching);
    return events;
  }

  void prepareQueries() {
    if (!queriesStale) return;
    world->updateAabbs();
    for (auto& entry : colliders) {
      ColliderEntry& c = *entry;
      if (c.placement == Placement::Solid && c.owner->inWorld) {
        c.world = worldShapeOf(c.key, c.owner->body->getWorldTransform() * c.local);
      } else if (c.placement == Placement::Follower && c.inWorld) {
        c.world = worldShapeOf(c.key, c.object->getWorldTransform());
      }
    }
    queriesStale = false;
  }

  // The colliders of the candidates Bullet's broadphase found, in world.
  std::vector<ColliderEntry*> collidersOf(const std::vector<const btCollisionObject*>& objects) const {
    std::vector<ColliderEntry*> found;
    for (const btCollisionObject* object : objects) {
      const Actor* actor = actorOf(object);
      if (!actor) continue;
      if (actor->body) {
        for (ColliderEntry* s : actor->body->solids) found.push_back(s);
      } else if (actor->collider && actor->collider->component) {
        found.push_back(actor->collider);
      }
    }
    return found;
  }
};

void applyBodyProperties(BodyEntry& entry, const PhysicsSettings& settings) {
  const Rigidbody& rb = *entry.component;
  btRigidBody& body = *entry.body;
  const bool kinematic = rb.isKinematic();
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (entry.solids.empty()) {
      // Nothing to measure: spin like a unit cube.
      inertia = btVector3(1, 1, 1) * (rb.mass() / 6);
    } else {
      body.getCollisionShape()->calculateLocalInertia(rb.mass(), inertia);
    }
  }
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
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), low, high);
    const btVector3 half = (high - low) * 0.5f;
    smallestHalf = std::min({half.x(), half.y(), half.z()});
  }
  body.setCcdMotionThreshold(settings.ccdMotionFraction * smallestHalf);
  body.setCcdSweptSphereRadius(settings.ccdSweptSphereFraction * smallestHalf);
  entry.ccdRadius = settings.ccdMotionFraction > 0 ? settings.ccdSweptSphereFraction * smallestHalf : 0;
  if (!entry.solids.empty() && entry.solids[0]->component) {
    body.setFriction(entry.solids[0]->component->friction());
    body.setRestitution(entry.solids[0]->component->bounciness());
  }
}

// ------------------------------------------------------------------ the world

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::instance() {
  // Never destroyed, like the engine that holds it.
  static PhysicsWorld* world = [] {
    auto* made = new PhysicsWorld();
    // Before every other system's fixed step; the pointer callbacks come
    // before the user-interface event system, in the frame's order.
    Engine::get().addSystem(made, 0);
    PointerEvents::instance();
    return made;
  }();
  return *world;
}

namespace {
// Registered when the program starts, so that the first collider made from
// inside another system's pass does not add a system while the engine walks
// its list of systems.
[[maybe_unused]] const bool kRegistered = (PhysicsWorld::instance(), true);
}  // namespace

void PhysicsWorld::add(Rigidbody& body) {
  Impl& w = *impl_;
  auto entry = std::make_unique<BodyEntry>();
  entry->component = &body;
  entry->id = w.nextId++;
  entry->actor.id = entry->id;
  entry->actor.body = entry.get();
  const btTransform pose = poseOf(body.transform());
  btRigidBody::btRigidBodyConstructionInfo info(body.mass(), nullptr, nullptr);
  info.m_startWorldTransform = pose;
  entry->body = std::make_unique<btRigidBody>(info);
  entry->body->setUserPointer(&entry->actor);
  // Gravity is set per body (on or off), never by the world.
  entry->body->setFlags(entry->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  entry->writtenPosition = toVec3(pose.getOrigin());
  entry->writtenRotation = toQuat(pose.getRotation());
  entry->stamp = body.transform().worldStamp();
  body.entry_ = entry.get();
  w.bodies.push_back(std::move(entry));
  w.structureDirty = true;
  // Colliders already on the object or below now belong to this body.
  for (auto& c : w.colliders) {
    if (c->component && c->component->transform().isChildOf(body.transform())) c->dirty = true;
  }
}

void PhysicsWorld::remove(Rigidbody& body) {
  if (!body.entry_) return;
  body.entry_->component = nullptr;
  body.entry_ = nullptr;
  impl_->structureDirty = true;
}

void PhysicsWorld::add(Collider& collider) {
  Impl& w = *impl_;
  auto entry = std::make_unique<ColliderEntry>();
  entry->component = &collider;
  entry->id = w.nextId++;
  entry->actor.id = entry->id;
  entry->actor.collider = entry.get();
  collider.entry_ = entry.get();
  w.colliders.push_back(std::move(entry));
  w.structureDirty = true;
}

void PhysicsWorld::remove(Collider& collider) {
  if (!collider.entry_) return;
  collider.entry_->component = nullptr;
  collider.entry_ = nullptr;
  impl_->structureDirty = true;
}

void PhysicsWorld::structureChanged() { impl_->structureDirty = true; }

void PhysicsWorld::sync() { impl_->sync(); }

void PhysicsWorld::syncBody(Rigidbody& body) {
  if (body.entry_) impl_->followTransform(*body.entry_);
}

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }

void PhysicsWorld::setSettings(const PhysicsSettings& wanted) {
  PhysicsSettings& s = impl_->settings;
  auto take = [](float value, float& field, const char* name, bool positive) {
    if (!std::isfinite(value) || value < 0 || (positive && value == 0)) {
      log::warn("physics setting {} = {} refused; it must be a finite number {}", name, value,
                positive ? "above 0" : "of at least 0");
      return;
    }
    field = value;
  };
  if (finite(wanted.gravity)) {
    s.gravity = wanted.gravity;
  } else {
    log::warn("physics gravity ({}, {}, {}) refused; it must be finite", wanted.gravity.x, wanted.gravity.y,
              wanted.gravity.z);
  }
  if (wanted.solverIterations >= 1) {
    s.solverIterations = wanted.solverIterations;
  } else {
    log::warn("physics solver iterations {} refused; at least 1 is needed", wanted.solverIterations);
  }
  take(wanted.sleepLinearThreshold, s.sleepLinearThreshold, "sleepLinearThreshold", false);
  take(wanted.sleepAngularThreshold, s.sleepAngularThreshold, "sleepAngularThreshold", false);
  take(wanted.sleepTime, s.sleepTime, "sleepTime", false);
  take(wanted.ccdMotionFraction, s.ccdMotionFraction, "ccdMotionFraction", false);
  take(wanted.ccdSweptSphereFraction, s.ccdSweptSphereFraction, "ccdSweptSphereFraction", false);
  impl_->applySettings();
}

void PhysicsWorld::fixedStep(float step) {
  if (!(step > 0)) return;
  Impl& w = *impl_;
  w.sync();
  for (auto& entry : w.bodies) {
    BodyEntry& b = *entry;
    if (!b.inWorld) continue;
    if (b.hasMove) {
      if (b.body->isKinematicObject()) {
        // Bullet derives the kinematic body's velocity from the move, so
        // that it pushes what is in its way.
        b.body->setWorldTransform(b.moveTarget);
        b.body->activate(true);
        w.world->updateSingleAabb(b.body.get());
        w.placeFollowers(b);
      } else {
        w.teleport(b, b.moveTarget);
      }
    }
    b.positionBeforeStep = b.body->getWorldTransform().getOrigin();
    b.velocityBeforeStep = b.body->getLinearVelocity();
    b.movesThisStep = b.body->isActive() || b.hasMove;
  }
  w.world->stepSimulation(step, 0, step);
  ++w.steps;
  w.sweepCompounds();
  w.writeBack();
  w.queriesStale = true;
  const std::vector<PhysicsEvent> events = w.collectEvents();
  w.retired.clear();
  dispatch(events);
}

void PhysicsWorld::dispatch(const std::vector<PhysicsEvent>& events) {
  std::vector<GameObject*> receivers;
  for (const PhysicsEvent& event : events) {
    for (int self = 0; self < 2; ++self) {
      const PhysicsEvent::Side& mine = event.sides[self];
      const PhysicsEvent::Side& theirs = event.sides[1 - self];
      auto* myCollider = dynamic_cast<Collider*>(resolve(mine.collider));
      auto* otherCollider = dynamic_cast<Collider*>(resolve(theirs.collider));
      if (!myCollider || !otherCollider) continue;
      auto* myBody = dynamic_cast<Rigidbody*>(resolve(mine.body));
      auto* otherBody = dynamic_cast<Rigidbody*>(resolve(theirs.body));
      receivers.clear();
      receivers.push_back(&myCollider->gameObject());
      if (myBody && &myBody->gameObject() != &myCollider->gameObject()) receivers.push_back(&myBody->gameObject());
      Collision collision;
      if (!event.trigger) {
        collision.gameObject = otherBody ? &otherBody->gameObject() : &otherCollider->gameObject();
        collision.collider = otherCollider;
        collision.rigidbody = otherBody;
        collision.point = event.point;
        collision.normal = self == 0 ? event.normal : -event.normal;
        collision.relativeVelocity = mine.velocity - theirs.velocity;
        collision.contactCount = event.contacts;
      }
      for (GameObject* receiver : receivers) {
        for (Script* script : receiver->getComponents<Script>()) {
          // Each call may deactivate or destroy what the next would reach.
          if (receiver->isPendingDestroy() || !script->isActiveAndEnabled()) continue;
          if (event.trigger) {
            if (resolve(theirs.collider)) script->onTriggerEnter(*otherCollider);
          } else {
            script->onCollisionEnter(collision);
          }
        }
      }
    }
  }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  hit = RaycastHit{};
  const float length = glm::length(direction);
  if (!finite(origin) || !finite(direction) || !(length > 0) || !std::isfinite(length)) {
    log::warn(
        "ray cast from ({}, {}, {}) along ({}, {}, {}) refused: the origin must be finite and the "
        "direction finite and not zero",
        origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    return false;
  }
  if (std::isnan(maxDistance) || maxDistance < 0) {
    log::warn("ray cast length {} refused; it must be at least 0", maxDistance);
    return false;
  }
  Impl& w = *impl_;
  w.sync();
  w.prepareQueries();
  const Vec3 unit = direction / length;
  // An endless ray is cut where the world ends, so that Bullet's box test
  // and the distances keep their precision.
  btVector3 low, high;
  w.broadphase->getBroadphaseAabb(low, high);
  const Vec3 centre = toVec3((low + high) * 0.5f);
  const float reach = glm::length(origin - centre) + glm::length(toVec3(high - low)) * 0.5f + 1;
  const float limit = std::min(maxDistance, reach);
  // Bullet's boxes are only candidates: look a little further than the
  // limit, so that a surface exactly at the limit is not lost to rounding.
  const Vec3 end = origin + unit * (limit + 1e-3f * (1 + limit));
  std::vector<const btCollisionObject*> objects;
  RayCandidates candidates(toBt(origin), toBt(end), objects);
  w.broadphase->rayTest(toBt(origin), toBt(end), candidates);
  const ColliderEntry* best = nullptr;
  float bestDistance = 0;
  Vec3 bestNormal{0, 0, 0};
  for (const ColliderEntry* c : w.collidersOf(objects)) {
    if (!mask.contains(c->component->gameObject().layer())) continue;
    float distance;
    Vec3 normal;
    if (!rayEnters(c->world, origin, unit, limit, distance, normal)) continue;
    if (!best || distance < bestDistance || (distance == bestDistance && c->id < best->id)) {
      best = c;
      bestDistance = distance;
      bestNormal = normal;
    }
  }
  if (!best) return false;
  hit.collider = best->component;
  hit.distance = bestDistance;
  hit.point = origin + unit * bestDistance;
  hit.normal = bestNormal;
  return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, LayerMask mask) {
  if (!finite(center) || !std::isfinite(radius) || radius < 0) {
    log::warn(
        "sphere test at ({}, {}, {}) with radius {} refused: the centre must be finite and the radius "
        "a finite number of at least 0",
        center.x, center.y, center.z, radius);
    return {};
  }
  Impl& w = *impl_;
  w.sync();
  w.prepareQueries();
  std::vector<const btCollisionObject*> objects;
  BoxCandidates candidates(objects);
  w.broadphase->aabbTest(toBt(center - Vec3(radius)), toBt(center + Vec3(radius)), candidates);
  std::vector<ColliderEntry*> found = w.collidersOf(objects);
  std::erase_if(found, [&](const ColliderEntry* c) {
    return !mask.contains(c->component->gameObject().layer()) || !overlapsSphere(c->world, center, radius);
  });
  std::sort(found.begin(), found.end(), [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
  std::vector<Collider*> colliders;
  colliders.reserve(found.size());
  for (const ColliderEntry* c : found) colliders.push_back(c->component);
  return colliders;
}

void PhysicsWorld::reset() {
  // A fresh Bullet world: no objects, no cached pairs, default settings.
  impl_ = std::make_unique<Impl>();
}

std::size_t PhysicsWorld::bodyCount() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->bodies.begin(), impl_->bodies.end(), [](const auto& b) { return b->inWorld; }));
}

std::size_t PhysicsWorld::collisionObjectCount() const {
  return static_cast<std::size_t>(impl_->world->getNumCollisionObjects());
}

std::int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

}  // namespace s3d
