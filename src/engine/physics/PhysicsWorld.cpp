#include "engine/physics/PhysicsWorld.h"
#include "engine/core/EngineKeyMaker.h"

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/PointerEvents.h"
#include "platform/log/Log.h"

namespace s3d {

PhysicsWorld::Impl::Impl() {
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Sleeping and static objects keep their boxes; whatever moves them by
  // hand updates the box itself.
  world->setForceUpdateAllAabbs(false);
  applySettings();
}

PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies) {
    if (b->component) b->component->entry(kEngineKey) = nullptr;
  }
  for (auto& c : colliders) {
    if (c->component) c->component->entry(kEngineKey) = nullptr;
  }
}

void PhysicsWorld::Impl::applySettings() {
  world->setGravity(toBt(settings.gravity));
  world->getSolverInfo().m_numIterations = settings.solverIterations;
  gDeactivationTime = settings.sleepTime;
  for (auto& b : bodies) {
    if (b->component) applyBodyProperties(*b, settings);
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
    Engine::get().addSystem(made, SystemOrder::Physics);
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
  body.entry(kEngineKey) = entry.get();
  w.bodies.push_back(std::move(entry));
  w.structureDirty = true;
  // Colliders already on the object or below now belong to this body.
  for (auto& c : w.colliders) {
    if (c->component && c->component->transform().isChildOf(body.transform())) c->dirty = true;
  }
}

void PhysicsWorld::remove(Rigidbody& body) {
  if (!body.entry(kEngineKey)) return;
  body.entry(kEngineKey)->component = nullptr;
  body.entry(kEngineKey) = nullptr;
  impl_->structureDirty = true;
}

void PhysicsWorld::add(Collider& collider) {
  Impl& w = *impl_;
  auto entry = std::make_unique<ColliderEntry>();
  entry->component = &collider;
  entry->id = w.nextId++;
  entry->actor.id = entry->id;
  entry->actor.collider = entry.get();
  collider.entry(kEngineKey) = entry.get();
  w.colliders.push_back(std::move(entry));
  w.structureDirty = true;
}

void PhysicsWorld::remove(Collider& collider) {
  if (!collider.entry(kEngineKey)) return;
  collider.entry(kEngineKey)->component = nullptr;
  collider.entry(kEngineKey) = nullptr;
  impl_->structureDirty = true;
}

void PhysicsWorld::structureChanged() { impl_->structureDirty = true; }

void PhysicsWorld::sync() { impl_->sync(); }

void PhysicsWorld::syncBody(Rigidbody& body) {
  if (body.entry(kEngineKey)) impl_->followTransform(*body.entry(kEngineKey));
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
  if (w.timingSteps) {
    const auto began = std::chrono::steady_clock::now();
    w.timingSteps = false;
    fixedStep(step);
    // A reset inside the step (a test's) leaves a fresh world untimed.
    impl_->timingSteps = true;
    impl_->stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return;
  }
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
  if (w.timingBullet) {
    const auto began = std::chrono::steady_clock::now();
    w.world->stepSimulation(step, 0, step);
    w.bulletSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  } else {
    w.world->stepSimulation(step, 0, step);
  }
  ++w.steps;
  w.sweepCompounds();
  w.writeBack();
  w.queriesStale = true;
  // The events' storage is the world's from one step to the next; the
  // scripts called with them may reset the world (a test's), which then
  // takes the storage back.
  std::vector<PhysicsEvent> events;
  events.swap(w.events);
  w.collectEvents(events);
  w.retired.clear();
  dispatch(events);
  events.clear();
  impl_->events.swap(events);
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

void PhysicsWorld::setTimingSteps(bool on, bool bulletToo) {
  impl_->timingSteps = on;
  impl_->timingBullet = on && bulletToo;
}
double PhysicsWorld::stepSeconds() const { return impl_->stepSeconds; }
double PhysicsWorld::bulletStepSeconds() const { return impl_->bulletSeconds; }

bool PhysicsWorld::idle() const {
  const Impl& w = *impl_;
  if (w.structureDirty || !w.retired.empty()) return false;
  for (const auto& entry : w.bodies) {
    const BodyEntry& b = *entry;
    if (!b.component) continue;
    if (b.rebuild) return false;
    if (!b.inWorld) continue;
    if (b.hasMove || b.body->isActive() || b.component->transform().worldStamp() != b.stamp) return false;
  }
  for (const auto& entry : w.colliders) {
    const ColliderEntry& c = *entry;
    if (c.placement == Placement::Out) continue;
    if (c.dirty || c.component->transform().worldStamp() != c.stamp) return false;
    if ((c.placement == Placement::Static || c.placement == Placement::Follower) && !c.inWorld) return false;
  }
  return true;
}

}  // namespace s3d
