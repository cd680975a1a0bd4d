/*
 * Keeps a body's settings in the component and passes them on to the Bullet body behind entry_.
 * Mass, drag and the flags are stored first and applied only if there is an entry, so they can be
 * set without one. Velocities, forces and torques act on the Bullet body directly and are dropped
 * without an entry. Position and rotation are written to the transform, from which syncBody()
 * moves the body, while movePosition() and moveRotation() only record a target for the next fixed
 * step.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "engine/physics/PhysicsEntries.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

namespace s3d {
namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True means refused, so a caller can leave in the same condition. Callers that test entry_ first
// drop a bad vector without a warning when there is no entry; setPosition() warns either way.
bool refuseVector(const Rigidbody& rb, Vec3 v, const char* what) {
  if (finite(v)) return false;
  log::warn("{} ({}, {}, {}) for the body of \"{}\" refused; it must be finite", what, v.x, v.y, v.z,
            rb.gameObject().name());
  return true;
}

}  // namespace

Rigidbody::Rigidbody(GameObject& owner) : Component(owner) {}

Rigidbody::~Rigidbody() {
  // remove() clears the entry, so after detaching() there is nothing left to do here. Otherwise
  // the world's record would keep pointing at a destroyed component.
  if (entry_) PhysicsWorld::instance().remove(*this);
}

void Rigidbody::attached() { PhysicsWorld::instance().add(*this); }
void Rigidbody::detaching() { PhysicsWorld::instance().remove(*this); }
void Rigidbody::activeChanged(bool) { PhysicsWorld::instance().structureChanged(); }

void Rigidbody::setMass(float kilograms) {
  // Zero is refused too: Bullet takes a mass of 0 as a fixed body, and addForce() divides by the
  // mass.
  if (!std::isfinite(kilograms) || kilograms <= 0) {
    log::warn("mass {} for the body of \"{}\" refused; it must be a finite number above 0", kilograms,
              gameObject().name());
    return;
  }
  mass_ = kilograms;
  if (entry_) applyBodyProperties(*entry_, PhysicsWorld::instance().settings());
}

void Rigidbody::setDrag(float value) {
  if (!std::isfinite(value) || value < 0) {
    log::warn("drag {} for the body of \"{}\" refused; it must be a finite number of at least 0", value,
              gameObject().name());
    return;
  }
  drag_ = value;
  if (entry_) applyBodyProperties(*entry_, PhysicsWorld::instance().settings());
}

void Rigidbody::setAngularDrag(float value) {
  if (!std::isfinite(value) || value < 0) {
    log::warn("angular drag {} for the body of \"{}\" refused; it must be a finite number of at least 0", value,
              gameObject().name());
    return;
  }
  angularDrag_ = value;
  if (entry_) applyBodyProperties(*entry_, PhysicsWorld::instance().settings());
}

void Rigidbody::setUseGravity(bool value) {
  useGravity_ = value;
  if (!entry_) return;
  applyBodyProperties(*entry_, PhysicsWorld::instance().settings());
  // A sleeping body would otherwise stay hanging where it fell asleep. Switching gravity off needs
  // no waking.
  if (value) entry_->body->activate(true);
}

void Rigidbody::setIsKinematic(bool value) {
  if (isKinematic_ == value) return;
  isKinematic_ = value;
  if (!entry_) return;
  // Bullet sorts bodies into moving and fixed when they enter the world,
  // so the body goes out and comes back in as the other kind.
  entry_->rebuild = true;
  PhysicsWorld::instance().structureChanged();
  // Syncing here carries out the rebuild before the setter returns, instead of leaving it to the
  // next step or query.
  PhysicsWorld::instance().sync();
}

Vec3 Rigidbody::velocity() const { return entry_ ? toVec3(entry_->body->getLinearVelocity()) : Vec3(0); }

void Rigidbody::setVelocity(Vec3 unitsPerSecond) {
  if (!entry_ || refuseVector(*this, unitsPerSecond, "velocity")) return;
  entry_->body->setLinearVelocity(toBt(unitsPerSecond));
  // Setting zero does not wake a sleeping body, so stopping one that is already at rest costs
  // nothing.
  if (unitsPerSecond != Vec3(0)) entry_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return entry_ ? toVec3(entry_->body->getAngularVelocity()) : Vec3(0); }

void Rigidbody::setAngularVelocity(Vec3 radiansPerSecond) {
  if (!entry_ || refuseVector(*this, radiansPerSecond, "angular velocity")) return;
  entry_->body->setAngularVelocity(toBt(radiansPerSecond));
  if (radiansPerSecond != Vec3(0)) entry_->body->activate(true);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  // Kinematic bodies and zero forces leave before the wake-up below, so neither keeps a body
  // awake.
  if (!entry_ || refuseVector(*this, force, "force") || isKinematic_ || force == Vec3(0)) return;
  btRigidBody& body = *entry_->body;
  // A sleeping Bullet body ignores forces until it is woken.
  body.activate(true);
  // With mass 2 and a vector of 10, Force gives an acceleration of 5 in the next step, and
  // Acceleration passes on 20 to give 10. Impulse adds 5 to the velocity at once, and
  // VelocityChange adds 10.
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(toBt(force));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(toBt(force * mass_));
      break;
    case ForceMode::Impulse:
      body.setLinearVelocity(body.getLinearVelocity() + toBt(force / mass_));
      break;
    case ForceMode::VelocityChange:
      body.setLinearVelocity(body.getLinearVelocity() + toBt(force));
      break;
  }
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
  if (!entry_ || refuseVector(*this, torque, "torque") || isKinematic_ || torque == Vec3(0)) return;
  // The inertia must belong to the current shape and mass.
  PhysicsWorld::instance().sync();
  btRigidBody& body = *entry_->body;
  body.activate(true);
  const btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force:
      body.applyTorque(t);
      break;
    case ForceMode::Acceleration:
      // Inverting the inverse tensor gives the inertia itself, which cancels the division Bullet
      // makes in the step. With an inertia of 4 about the axis, a vector of 3 becomes a torque of
      // 12 and so an angular acceleration of 3.
      body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::Impulse:
      body.applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + t);
      break;
  }
}

bool Rigidbody::isSleeping() const { return entry_ && entry_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::wakeUp() {
  if (entry_) entry_->body->activate(true);
}

void Rigidbody::sleep() {
  if (!entry_) return;
  btRigidBody& body = *entry_->body;
  // Both velocities are cleared first, or the body would take up its old motion when woken.
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setActivationState(ISLAND_SLEEPING);
}

Vec3 Rigidbody::position() const {
  if (!entry_ || !entry_->inWorld) return transform().position();
  // A transform moved by a script since the last sync teleports the body first, so the pose read
  // below is not stale. If nothing moved, this changes nothing.
  PhysicsWorld::instance().syncBody(const_cast<Rigidbody&>(*this));
  return toVec3(entry_->body->getWorldTransform().getOrigin());
}

void Rigidbody::setPosition(Vec3 world) {
  if (refuseVector(*this, world, "position")) return;
  // The transform must be written first: syncBody() sees its changed stamp and teleports the body
  // to it.
  transform().setPosition(world);
  PhysicsWorld::instance().syncBody(*this);
}

Quat Rigidbody::rotation() const {
  if (!entry_ || !entry_->inWorld) return transform().rotation();
  PhysicsWorld::instance().syncBody(const_cast<Rigidbody&>(*this));
  return toQuat(entry_->body->getWorldTransform().getRotation());
}

void Rigidbody::setRotation(Quat world) {
  transform().setRotation(world);
  PhysicsWorld::instance().syncBody(*this);
}

void Rigidbody::movePosition(Vec3 world) {
  if (!entry_ || refuseVector(*this, world, "move target")) return;
  // The first move before a step starts from the current pose, so the part not set stays as it is.
  // A moveRotation() after this one joins the same target, and a second movePosition() replaces
  // only the position. The step clears hasMove even for a body outside the world, whose move is
  // then lost.
  if (!entry_->hasMove) entry_->moveTarget = btTransform(toBt(rotation()), toBt(position()));
  entry_->moveTarget.setOrigin(toBt(world));
  entry_->hasMove = true;
}

void Rigidbody::moveRotation(Quat world) {
  if (!entry_) return;
  if (!entry_->hasMove) entry_->moveTarget = btTransform(toBt(rotation()), toBt(position()));
  // Only the quaternion's direction counts: (0, 0, 0) with w 2 becomes w 1, which is no rotation.
  entry_->moveTarget.setRotation(toBt(glm::normalize(world)));
  entry_->hasMove = true;
}

}  // namespace s3d
