// Transforms a script moved go into the world; poses after a step go back.

#include "engine/physics/PhysicsImpl.h"

namespace s3d {

void PhysicsWorld::Impl::teleport(BodyEntry& b, const btTransform& pose) {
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

void PhysicsWorld::Impl::placeFollowers(BodyEntry& b) {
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
void PhysicsWorld::Impl::followTransform(BodyEntry& b) {
  if (!b.inWorld || !b.component) return;
  const Transform& t = b.component->transform();
  const std::uint64_t stamp = t.worldStamp();
  if (stamp == b.stamp) return;
  teleport(b, poseOf(t));
  b.stamp = stamp;
}

void PhysicsWorld::Impl::sync() {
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
void PhysicsWorld::Impl::writeBack() {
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

}  // namespace s3d
