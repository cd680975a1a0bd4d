/*
 * A static front to the physics world: queries and settings are passed on to
 * PhysicsWorld::instance(), and nothing is stored here.
 */
#include "platform/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace s3d {

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  return PhysicsWorld::instance().raycast(origin, direction, hit, maxDistance, mask);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
  RaycastHit ignored;
  // The world's query writes its hit somewhere even when the caller wants only yes or no, so a
  // local one takes it and is dropped.
  return PhysicsWorld::instance().raycast(origin, direction, ignored, maxDistance, mask);
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask) {
  return PhysicsWorld::instance().raycast(ray.origin, ray.direction, hit, maxDistance, mask);
}

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, LayerMask mask) {
  return PhysicsWorld::instance().overlapSphere(center, radius, mask);
}

// Collects the full list of overlaps and tests whether it is empty, so it costs as much as
// overlapSphere.
bool Physics::checkSphere(Vec3 center, float radius, LayerMask mask) {
  return !PhysicsWorld::instance().overlapSphere(center, radius, mask).empty();
}

Vec3 Physics::gravity() { return PhysicsWorld::instance().settings().gravity; }

void Physics::setGravity(Vec3 unitsPerSecondSquared) {
  // Changes one field of a copy and hands the whole set back, so the other settings keep their
  // values and a gravity change takes the same route as setSettings.
  PhysicsSettings s = PhysicsWorld::instance().settings();
  s.gravity = unitsPerSecondSquared;
  PhysicsWorld::instance().setSettings(s);
}

PhysicsSettings Physics::settings() { return PhysicsWorld::instance().settings(); }

void Physics::setSettings(const PhysicsSettings& settings) { PhysicsWorld::instance().setSettings(settings); }

}  // namespace s3d
