// Ray casts and overlap tests against the exact shapes of the colliders.

#include "engine/physics/PhysicsImpl.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

namespace s3d {

namespace {

// Broadphase candidates along a ray.
struct RayCandidates final : btBroadphaseRayCallback {
  std::vector<const btCollisionObject*>& found;
  RayCandidates(const btVector3& from, const btVector3& to, std::vector<const btCollisionObject*>& out) : found(out) {
    // The two ends must differ, or this divides by zero. The ray cast stretches its end for this
    // as well: with a maximum distance of 0 it still looks 0.001 ahead.
    const btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // A zero component gets a huge inverse instead of a division by zero. The direction (0, -1,
      // 0) gives a y inverse of -1 and the signs 0, 1, 0, which tell the box test which side the
      // ray meets first.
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

}  // namespace

// Callers run sync first, because it can refresh colliders and make this data stale again. Static
// colliders are not touched here: refresh has already set their exact shape.
void PhysicsWorld::Impl::prepareQueries() {
  if (!queriesStale) return;
  world->updateAabbs();
  for (auto& entry : colliders) {
    ColliderEntry& c = *entry;
    if (c.placement == Placement::Solid && c.owner->inWorld) {
      // Solids have no object of their own, so the pose is built from the body: a body at (0, 5,
      // 0) with local (0, 1, 0) puts the shape at (0, 6, 0).
      c.world = worldShapeOf(c.key, c.owner->body->getWorldTransform() * c.local);
    } else if (c.placement == Placement::Follower && c.inWorld) {
      // The follower's object already includes the local offset, so it is not applied again.
      c.world = worldShapeOf(c.key, c.object->getWorldTransform());
    }
  }
  queriesStale = false;
}

// The colliders of the candidates Bullet's broadphase found, in world.
std::vector<ColliderEntry*> PhysicsWorld::Impl::collidersOf(const std::vector<const btCollisionObject*>& objects) const {
  std::vector<ColliderEntry*> found;
  for (const btCollisionObject* object : objects) {
    const Actor* actor = actorOf(object);
    if (!actor) continue;
    if (actor->body) {
      // A body is one broadphase object, so all its solids come back, even those far from the
      // query; the exact tests sort them out.
      for (ColliderEntry* s : actor->body->solids) found.push_back(s);
    } else if (actor->collider && actor->collider->component) {
      found.push_back(actor->collider);
    }
  }
  return found;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  // Cleared first, so a refused or missed ray leaves no old hit behind.
  hit = RaycastHit{};
  const float length = glm::length(direction);
  // Written as a negation so that a NaN length fails too. Finite components can still overflow:
  // 1e30 squared exceeds a float, and the infinite length is refused.
  if (!finite(origin) || !finite(direction) || !(length > 0) || !std::isfinite(length)) {
    log::warn(
        "ray cast from ({}, {}, {}) along ({}, {}, {}) refused: the origin must be finite and the "
        "direction finite and not zero",
        origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    return false;
  }
  // Infinity is accepted here and cut down to the reach below.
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
  // No point of the world's box is farther from the origin than this. For a box from -10 to 10 on
  // each axis and an origin at (30, 0, 0), it is 30 + 17.3 + 1, about 48.3.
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
    // Checked for each collider, since solids of one body can be on different layers.
    if (!mask.contains(c->component->gameObject().layer())) continue;
    float distance;
    Vec3 normal;
    // The exact test gets the true limit, so candidates found only in the extra stretch are
    // dropped.
    if (!rayEnters(c->world, origin, unit, limit, distance, normal)) continue;
    // Equal distances go to the lower id, which keeps the answer independent of the broadphase's
    // order.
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
  // A sphere at (0, 1, 0) with radius 2 looks in the box from (-2, -1, -2) to (2, 3, 2). What lies
  // only in the corners is thrown out by the exact test below.
  w.broadphase->aabbTest(toBt(center - Vec3(radius)), toBt(center + Vec3(radius)), candidates);
  std::vector<ColliderEntry*> found = w.collidersOf(objects);
  std::erase_if(found, [&](const ColliderEntry* c) {
    return !mask.contains(c->component->gameObject().layer()) || !overlapsSphere(c->world, center, radius);
  });
  // Sorted by id, so the result does not depend on the order in which the broadphase found them.
  std::sort(found.begin(), found.end(), [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
  std::vector<Collider*> colliders;
  colliders.reserve(found.size());
  for (const ColliderEntry* c : found) colliders.push_back(c->component);
  return colliders;
}

}  // namespace s3d
