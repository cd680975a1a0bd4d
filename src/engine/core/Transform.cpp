/*
 * Keeps the tree of transforms and converts between local and world space. Only the local
 * position, rotation and scale are stored; world values are worked out on each call by walking up
 * the parents. World setters convert into the parent's space and store the local result. Changes
 * to the pose take a new stamp from one shared counter, so a reader can compare worldStamp()
 * values instead of matrices. The parent and child links must always mirror each other and never
 * form a loop, as the upward walks end only at a null parent.
 */
#include "platform/core/Transform.h"

#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace s3d {
namespace {

// Shared by all transforms, so a later change anywhere has a larger stamp than an earlier one.
std::uint64_t gStampCounter = 0;

}  // namespace

Transform::~Transform() {
  // Both directions are unlinked, so neither the parent nor a child keeps a pointer to this
  // transform.
  if (parent_) std::erase(parent_->children_, this);
  for (Transform* child : children_) {
    child->parent_ = nullptr;
    // A child left without its parent stands on its own flag.
    child->gameObject().refreshActiveInHierarchy();
  }
}

void Transform::touch() { stamp_ = ++gStampCounter; }

// A change stamps only the transform it was made on; descendants notice it here by taking the
// largest stamp up the chain. With own stamp 5, parent 9 and grandparent 2 the answer is 9;
// touching the grandparent next gives it at least 10, and the answer rises.
std::uint64_t Transform::worldStamp() const {
  std::uint64_t stamp = stamp_;
  for (const Transform* t = parent_; t; t = t->parent_) stamp = std::max(stamp, t->stamp_);
  return stamp;
}

// Multiplies the scales axis by axis and ignores rotations, so under a turned parent with uneven
// scale it is only an approximation.
Vec3 Transform::lossyScale() const {
  Vec3 scale = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) scale *= t->localScale_;
  return scale;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->transformPoint(localPosition_);
}

void Transform::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  touch();
}

void Transform::setLocalPosition(Vec3 local) {
  localPosition_ = local;
  touch();
}

Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
  return q;
}

void Transform::setRotation(Quat world) {
  world = glm::normalize(world);
  // Solves parent * local = world for local; normalizing again keeps rounding errors from building
  // up.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
  touch();
}

void Transform::setLocalRotation(Quat local) {
  localRotation_ = glm::normalize(local);
  touch();
}

Vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }
void Transform::setEulerAngles(Vec3 worldDegrees) { setRotation(quatFromEuler(worldDegrees)); }
Vec3 Transform::localEulerAngles() const { return eulerFromQuat(localRotation_); }
void Transform::setLocalEulerAngles(Vec3 localDegrees) { setLocalRotation(quatFromEuler(localDegrees)); }

void Transform::setLocalScale(Vec3 scale) {
  localScale_ = scale;
  touch();
}

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }

void Transform::lookAt(Vec3 worldPoint, Vec3 worldUp) {
  Vec3 direction = worldPoint - position();
  if (glm::length(direction) < 1e-6f) return;  // looking at itself: keep the rotation
  direction = glm::normalize(direction);
  // quatLookAtLH builds a rotation whose +z is the direction, like forward().
  Vec3 up = worldUp;
  // Within about 0.8 degrees of the up vector, in either direction, the two no longer define a
  // sideways axis, so +z stands in for up. With up at +y this happens when looking straight up or
  // down.
  if (std::abs(glm::dot(direction, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
  setRotation(glm::quatLookAtLH(direction, up));
}

void Transform::rotate(Vec3 axis, float degrees, Space relativeTo) {
  // An axis of almost no length cannot be normalized, so the call does nothing.
  if (glm::length(axis) < 1e-9f) return;
  const Quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; on the left, as below, about
    // the world's.
    setLocalRotation(localRotation_ * turn);
  } else {
    setRotation(turn * rotation());
  }
}

void Transform::rotateAround(Vec3 worldPoint, Vec3 worldAxis, float degrees) {
  if (glm::length(worldAxis) < 1e-9f) return;
  const Quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(worldAxis));
  // The offset from the point is turned, then the rotation by the same amount: 90 degrees about +y
  // through the origin takes (1, 0, 0) to (0, 0, -1).
  setPosition(worldPoint + turn * (position() - worldPoint));
  setRotation(turn * rotation());
}

void Transform::translate(Vec3 delta, Space relativeTo) {
  // A Self delta is rotated but not scaled, so (0, 0, 2) moves two world units along forward().
  setPosition(position() + (relativeTo == Space::Self ? rotation() * delta : delta));
}

Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 p = local;
  // Scale, then rotate, then move, from this transform outwards. Unrotated at x = 5 with scale 2,
  // local x = 1 becomes 5 + 2 * 1 = 7.
  for (const Transform* t = this; t; t = t->parent_) p = t->localPosition_ + t->localRotation_ * (t->localScale_ * p);
  return p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  // Undoes the outermost parent first, the reverse of transformPoint: 7 goes back to (7 - 5) / 2 =
  // 1.
  const Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vec3 p = glm::inverse(localRotation_) * (inParent - localPosition_);
  // An axis scaled to zero has no inverse; it answers 0 instead of infinity or NaN.
  auto safeDivide = [](float v, float s) { return std::abs(s) < 1e-12f ? 0.0f : v / s; };
  return {safeDivide(p.x, localScale_.x), safeDivide(p.y, localScale_.y), safeDivide(p.z, localScale_.z)};
}

Vec3 Transform::transformDirection(Vec3 local) const { return rotation() * local; }

Mat4 Transform::localToWorldMatrix() const {
  Mat4 m = glm::translate(Mat4(1), localPosition_) * glm::toMat4(localRotation_) * glm::scale(Mat4(1), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * m : m;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // The walk starts at newParent itself, so making a transform its own parent is refused too.
  for (const Transform* t = newParent; t; t = t->parent_) {
    if (t == this) {
      log::error("\"{}\" cannot become a child of its own descendant \"{}\"", gameObject().name(),
                 newParent->gameObject().name());
      return;
    }
  }
  // Read before relinking; afterwards these would be computed through the new parent.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const bool wasActive = gameObject().activeInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  gameObject().refreshActiveInHierarchy();
  // Scale is not compensated: localScale_ stays, so the world size may change. Without this step
  // the local pose stays and the world pose follows the new parent.
  if (worldPositionStays) {
    setPosition(worldPosition);
    setRotation(worldRotation);
  }
  // Needed even when the local pose was kept, since the new parent chain changes the world pose.
  touch();
  // The subtree now lives in the new parent's scene (or stays where it was).
  if (parent_) {
    const int scene = parent_->gameObject().sceneId();
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject().sceneId_ = scene;
      for (Transform* c : t->children_) stack.push_back(c);
    }
  }
  // Compared last, so the engine is told once links, active flags and scene ids are all in place.
  if (gameObject().activeInHierarchy() != wasActive) {
    // Moving under an inactive parent (or out of one) changes what runs.
    Engine::get().hierarchyActiveChanged(gameObject());
  }
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::find(std::string_view childName) const {
  for (Transform* c : children_) {
    // Direct children only; with equal names the first in child order wins.
    if (c->gameObject().name() == childName) return c;
  }
  return nullptr;
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

}  // namespace s3d
