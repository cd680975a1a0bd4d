// The physics world behind platform/physics: rigid bodies, colliders, the
// fixed step, contact and trigger events, ray casts and overlap tests, on
// Bullet. Bullet's types stay inside engine/physics; this header has none.
//
// Components register themselves (attached/detaching/activeChanged); what
// that changes in the world is applied lazily, before the next step or
// query. Each fixed step: bodies whose transforms a script moved are
// teleported there, kinematic moves are set up, Bullet steps once, the new
// poses go back to the transforms, and the contacts and trigger overlaps
// that began in the step are dispatched to the scripts of both objects,
// after the step and in a stable order (the order the two sides were made).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "platform/math/Types.h"
#include "platform/physics/Layers.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/RaycastHit.h"

namespace s3d {

class Collider;
class Rigidbody;
struct PhysicsEvent;

class PhysicsWorld final : public EngineSystem {
 public:
  // Registers itself (and the pointer callbacks) with the engine on first use.
  static PhysicsWorld& instance();
  ~PhysicsWorld() override;

  void add(Rigidbody& body);
  void remove(Rigidbody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  // Something changed that decides which objects are in the world or what
  // shape a body has (activation, enabling, triggers, kinematic flag).
  void structureChanged();

  // Brings the world up to date with the transforms and components; runs by
  // itself before every step and query.
  void sync();
  // Brings one body up to date with its transform: a script that moved the
  // transform teleports the body there at once.
  void syncBody(Rigidbody& body);

  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask);
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask);

  const PhysicsSettings& settings() const;
  void setSettings(const PhysicsSettings& settings);

  void fixedStep(float step) override;
  void reset() override;
  // Every body asleep, nothing waiting to be brought into the world: a step
  // moves nothing and raises no contact (the steps still run in idle frames,
  // so that Bullet's own state goes on exactly as it would).
  bool idle() const override;
  // An object with no physics under it moving changes nothing in the world.
  bool seesMovedObjects() const override { return false; }

  // Wall time spent in fixed steps since the last reset, when timed (for
  // benchmarks; off by default). With `bulletToo`, also the wall time in
  // Bullet's own step alone: without bringing the world up to date with
  // the transforms, writing the poses back and collecting and dispatching
  // the contacts (its two clock reads fall within the step's time).
  void setTimingSteps(bool on, bool bulletToo = false);
  double stepSeconds() const;
  double bulletStepSeconds() const;

  // For tests and benchmarks.
  std::size_t bodyCount() const;             // rigid bodies in the simulation
  std::size_t collisionObjectCount() const;  // everything Bullet knows of
  std::int64_t stepCount() const;

  struct Impl;

 private:
  PhysicsWorld();
  void dispatch(const std::vector<PhysicsEvent>& events);

  std::unique_ptr<Impl> impl_;
};

}  // namespace s3d
