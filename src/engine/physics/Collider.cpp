/*
 * Keeps the settings of box, sphere and capsule colliders and tells the physics world when they
 * change. A setter checks its value first; a refused one is logged and the old value stays.
 * Changes of size, centre or material only mark the world's entry dirty, while changes to the
 * trigger, enabled or active state call structureChanged, because they can alter where the
 * collider belongs in the simulation.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "engine/physics/PhysicsEntries.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody.h"

namespace s3d {
namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// A centre that is not finite silently becomes the origin here, whereas setCenter logs it and
// keeps the previous one.
Collider::Collider(GameObject& owner, Vec3 center) : Component(owner), center_(finite(center) ? center : Vec3(0)) {}

Collider::~Collider() {
  // Covers a collider destroyed while the world still holds an entry for it, whose component
  // pointer would otherwise dangle.
  if (entry_) PhysicsWorld::instance().remove(*this);
}

void Collider::attached() { PhysicsWorld::instance().add(*this); }
void Collider::detaching() { PhysicsWorld::instance().remove(*this); }
void Collider::activeChanged(bool) { PhysicsWorld::instance().structureChanged(); }

// Without an entry there is nothing to mark, and a new entry starts out dirty, so values set
// earlier are not lost.
void Collider::shapeChanged() {
  if (entry_) entry_->dirty = true;
}

bool Collider::validSize(float value, const char* what) const {
  // Zero passes, so a flat box or a sphere of radius 0 is accepted. NaN and infinity fail the
  // isfinite test.
  if (std::isfinite(value) && value >= 0) return true;
  log::warn("{} {} of the {} on \"{}\" refused; it must be a finite number of at least 0", what, value, typeName(),
            gameObject().name());
  return false;
}

void Collider::setIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  // A body's solid colliders are part of its shape, while its triggers are separate objects that
  // follow it. Flipping the flag therefore needs the structure sorted again, not just a new shape.
  isTrigger_ = value;
  shapeChanged();
  PhysicsWorld::instance().structureChanged();
}

void Collider::setCenter(Vec3 local) {
  if (!finite(local)) {
    log::warn("centre ({}, {}, {}) of the {} on \"{}\" refused; it must be finite", local.x, local.y, local.z,
              typeName(), gameObject().name());
    return;
  }
  center_ = local;
  shapeChanged();
}

void Collider::setFriction(float value) {
  if (!validSize(value, "friction")) return;
  friction_ = value;
  shapeChanged();
}

void Collider::setBounciness(float value) {
  if (!std::isfinite(value) || value < 0 || value > 1) {
    log::warn("bounciness {} of the {} on \"{}\" refused; it must lie in [0, 1]", value, typeName(),
              gameObject().name());
    return;
  }
  bounciness_ = value;
  shapeChanged();
}

void Collider::setEnabled(bool value) {
  if (value == enabled()) return;
  Component::setEnabled(value);
  PhysicsWorld::instance().structureChanged();
}

// The search starts at the collider's own object, so a body there wins over one on a parent. Null
// means that no body lies on the path to the root.
Rigidbody* Collider::attachedRigidbody() const {
  // The nearest body on the object or above it, as the world assigns it.
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* body = t->gameObject().getComponent<Rigidbody>()) return body;
  }
  return nullptr;
}

// size_ starts as a unit cube because setSize leaves the old value when it refuses the new one.
BoxCollider::BoxCollider(GameObject& owner, Vec3 size, Vec3 center) : Collider(owner, center), size_(1, 1, 1) {
  setSize(size);
}

void BoxCollider::setSize(Vec3 size) {
  // All three sides are checked before any is stored, so the size is never half changed. The first
  // bad side ends the check, and only that one is logged.
  if (!validSize(size.x, "size x") || !validSize(size.y, "size y") || !validSize(size.z, "size z")) return;
  size_ = size;
  shapeChanged();
}

SphereCollider::SphereCollider(GameObject& owner, float radius, Vec3 center) : Collider(owner, center), radius_(0.5f) {
  setRadius(radius);
}

void SphereCollider::setRadius(float radius) {
  if (!validSize(radius, "radius")) return;
  radius_ = radius;
  shapeChanged();
}

CapsuleCollider::CapsuleCollider(GameObject& owner, float radius, float height, Direction direction, Vec3 center)
    : Collider(owner, center), radius_(0.5f), height_(2), direction_(Y) {
  setRadius(radius);
  setHeight(height);
  setDirection(direction);
}

void CapsuleCollider::setRadius(float radius) {
  if (!validSize(radius, "radius")) return;
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  if (!validSize(height, "height")) return;
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(Direction direction) {
  // A cast can put any integer into the enum, so the value is tested before it is stored.
  if (direction != X && direction != Y && direction != Z) {
    log::warn("capsule direction {} on \"{}\" refused; it must be X, Y or Z", static_cast<int>(direction),
              gameObject().name());
    return;
  }
  direction_ = direction;
  shapeChanged();
}

}  // namespace s3d
