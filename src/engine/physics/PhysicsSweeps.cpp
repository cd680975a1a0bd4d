// The sweep of fast compound bodies, which Bullet's own sweep skips.

#include "engine/physics/PhysicsImpl.h"

namespace s3d {

namespace {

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

}  // namespace

void PhysicsWorld::Impl::sweepCompounds() {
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

}  // namespace s3d
