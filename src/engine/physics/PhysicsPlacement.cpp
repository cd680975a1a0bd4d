// Where each collider and body sits in Bullet's world, rebuilt when the
// structure (activation, enabling, triggers, kinematic flag) changes.

#include "engine/physics/PhysicsImpl.h"
#include "engine/core/EngineKeyMaker.h"

#include <glm/common.hpp>

#include "platform/core/GameObject.h"

namespace s3d {

// The nearest Rigidbody wins, starting with the collider's own object and going up through the
// parents. A Rigidbody that has no entry is passed over and the climb goes on. Null means that no
// body carries the collider, which syncStructure turns into a static placement.
BodyEntry* PhysicsWorld::Impl::ownerOf(const Collider& collider) {
  for (const Transform* t = &collider.transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject().getComponent<Rigidbody>(); rb && rb->entry(kEngineKey)) return rb->entry(kEngineKey);
  }
  return nullptr;
}

// An object waiting to be destroyed counts as gone already, though its component still exists. The
// enabled flag is not looked at here; syncStructure asks colliders for it separately.
bool PhysicsWorld::Impl::wanted(const Component& c) {
  return c.gameObject().activeInHierarchy() && !c.gameObject().isPendingDestroy();
}

// Bullet's objects hold plain pointers to their shapes, so a replaced shape is parked here instead
// of being freed on the spot. Null is ignored, which lets callers pass a shape that was never
// made.
void PhysicsWorld::Impl::retire(std::unique_ptr<btCollisionShape> shape) {
  if (shape) retired.push_back(std::move(shape));
}

// Wakes the bodies near a static object that appears, moves or goes, so
// that nothing sleeps on a floor that has gone or misses a trigger that
// has appeared around it.
void PhysicsWorld::Impl::wakeAround(const btCollisionObject& object) {
  btVector3 low, high;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
  // The slack also catches bodies that rest a hair away from the object rather than overlapping
  // its box.
  const btVector3 slack(0.05f, 0.05f, 0.05f);
  std::vector<const btCollisionObject*> near;
  BoxCandidates candidates(near);
  broadphase->aabbTest(low - slack, high + slack, candidates);
  for (const btCollisionObject* other : near) {
    const Actor* actor = actorOf(other);
    if (actor && actor->body && actor->body->inWorld) actor->body->body->activate(true);
  }
}

void PhysicsWorld::Impl::removeOwnObject(ColliderEntry& c) {
  if (!c.inWorld) return;
  // This has to run before the removal and before the placement changes: it needs the object's
  // pose, and the old placement decides whether neighbours are woken. The Bullet object itself is
  // kept, so addOwnObject can use it again.
  if (c.placement != Placement::Follower) wakeAround(*c.object);
  world->removeCollisionObject(c.object.get());
  c.inWorld = false;
}

void PhysicsWorld::Impl::removeBody(BodyEntry& b) {
  if (!b.inWorld) return;
  world->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::addBody(BodyEntry& b) {
  if (b.inWorld) return;
  // Every body gets the same group and mask, kinematic ones included, which leaves the choice of
  // pairs to pairAllowed.
  world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  b.body->activate(true);
}

// Reads a collider's size and pose from its component and transform; marks
// what must be rebuilt.
void PhysicsWorld::Impl::refresh(ColliderEntry& c) {
  const Collider& component = *c.component;
  const Transform& t = component.transform();
  // The absolute scale gives a mirrored object the same shape as its unmirrored twin and keeps the
  // sizes from turning negative.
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
      // After a removal just above, inWorld is false and this is skipped. Neighbours are woken at
      // both ends of the move: those at the old place may lose their support, those at the new
      // place may now be touched.
      if (c.object && c.inWorld && !nearlyEqual(c.object->getWorldTransform(), pose)) {
        wakeAround(*c.object);
        c.object->setWorldTransform(pose);
        world->updateSingleAabb(c.object.get());
        wakeAround(*c.object);
      }
      break;
    case Placement::Solid: {
      // The collider's pose as seen from its body: with an unrotated body at (0, 2, 0) and the
      // collider's centre at (0, 3, 0), local is (0, 1, 0). Moving the whole body leaves it
      // unchanged, so only a collider that shifts against its body asks for a rebuild.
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

void PhysicsWorld::Impl::addOwnObject(ColliderEntry& c) {
  if (c.inWorld) return;
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
    // Bullet keeps the address of the actor inside the entry, so an entry must not move in memory
    // while its object exists; the vector of unique_ptr sees to that.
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
    // A follower starts from the pose of Bullet's body, not from the transform, so that it lines
    // up with the body as simulated.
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

void PhysicsWorld::Impl::rebuildBody(BodyEntry& b, bool want) {
  // Needs solids and followers already filled in by syncStructure. The body stays out of the world
  // while its shape, mass and flags change.
  removeBody(b);
  for (ColliderEntry* f : b.followers) removeOwnObject(*f);  // their pairs depend on the body's kind
  btRigidBody& body = *b.body;
  // Held until the body points at its new shape. It is null if the body was borrowing a collider's
  // shape.
  std::unique_ptr<btCollisionShape> old = std::move(b.shape);
  b.compound = false;
  // A lone collider centred on the body lends its shape directly, and the collider entry goes on
  // owning it. One with an offset needs a compound, because a Bullet shape sits at its body's
  // origin.
  if (b.solids.size() == 1 && isIdentity(b.solids[0]->local)) {
    body.setCollisionShape(b.solids[0]->shape.get());
  } else if (b.solids.empty()) {
    b.shape = std::make_unique<btEmptyShape>();
    body.setCollisionShape(b.shape.get());
  } else {
    auto compound = std::make_unique<btCompoundShape>();
    // Child i of the compound is solids[i]; the compound only points at the shapes, which the
    // collider entries own.
    for (ColliderEntry* s : b.solids) compound->addChildShape(s->local, s->shape.get());
    body.setCollisionShape(compound.get());
    b.shape = std::move(compound);
    b.compound = true;
  }
  retire(std::move(old));
  // Comes after the new shape is set, since inertia and sweep sizes are measured from it.
  applyBodyProperties(b, settings);
  b.rebuild = false;
  if (want) addBody(b);
}

void PhysicsWorld::Impl::syncStructure() {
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
    // Done while c.placement still holds the old value, which removeOwnObject reads.
    removeOwnObject(c);
    // A solid that passes from one body to another changes the shape of both, so both are rebuilt.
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
      // The rebuild flag is left as it is, so a body that changed while inactive is rebuilt when
      // it is wanted again.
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
    // An unwanted body was not rebuilt above and may still point at this shape, so it is retired
    // rather than freed.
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

}  // namespace s3d
