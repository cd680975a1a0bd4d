// Colliders: the shapes the physics knows an object by. A collider on an
// object with a rigid body, or on any child below it, is part of that body's
// shape; a collider with no body above it is static. A trigger takes part in
// ray casts, overlap tests and trigger events, never in contact response.
//
// Sizes are in the object's local units and follow its scale. Friction and
// bounciness of two touching colliders combine by product (0.5 on 0.5 acts
// as 0.25); a body uses the material of its first solid collider.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EngineKey.h"
#include "platform/math/Types.h"

namespace s3d {

class Rigidbody;
struct ColliderEntry;

class Collider : public Component {
 public:
  explicit Collider(GameObject& owner, Vec3 center = {0, 0, 0});
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool value);

  // The shape's centre in the object's local space.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 local);

  // Coulomb friction coefficient, at least 0 (default 0.5).
  float friction() const { return friction_; }
  void setFriction(float value);
  // Restitution in [0, 1]: 0 stops dead, 1 bounces back at full speed (default 0).
  float bounciness() const { return bounciness_; }
  void setBounciness(float value);

  // A disabled collider leaves the world until it is enabled again.
  void setEnabled(bool value) override;

  // The body this collider is part of, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;


  // The physics world's link to its record of this collider.
  ColliderEntry*& entry(EngineKey) { return entry_; }
 protected:
  void attached() override;
  void detaching() override;
  void activeChanged(bool activeInHierarchy) override;
  // Tells the world that the shape changed; it is rebuilt before the next
  // step or query.
  void shapeChanged();
  // Logs and answers false for sizes that are negative or not finite.
  bool validSize(float value, const char* what) const;

 private:
  ColliderEntry* entry_ = nullptr;
  Vec3 center_;
  bool isTrigger_ = false;
  float friction_ = 0.5f;
  float bounciness_ = 0;
};

class BoxCollider final : public Collider {
 public:
  explicit BoxCollider(GameObject& owner, Vec3 size = {1, 1, 1}, Vec3 center = {0, 0, 0});
  // Full edge lengths along the local axes.
  Vec3 size() const { return size_; }
  void setSize(Vec3 size);

 private:
  Vec3 size_;
};

class SphereCollider final : public Collider {
 public:
  explicit SphereCollider(GameObject& owner, float radius = 0.5f, Vec3 center = {0, 0, 0});
  // Scaled by the largest of the object's three scale factors.
  float radius() const { return radius_; }
  void setRadius(float radius);

 private:
  float radius_;
};

class CapsuleCollider final : public Collider {
 public:
  enum Direction { X = 0, Y = 1, Z = 2 };

  explicit CapsuleCollider(GameObject& owner, float radius = 0.5f, float height = 2, Direction direction = Y,
                           Vec3 center = {0, 0, 0});
  float radius() const { return radius_; }
  void setRadius(float radius);
  // The whole length along the axis, both end caps included; a height below
  // twice the radius makes a sphere.
  float height() const { return height_; }
  void setHeight(float height);
  Direction direction() const { return direction_; }
  void setDirection(Direction direction);

 private:
  float radius_;
  float height_;
  Direction direction_;
};

}  // namespace s3d
