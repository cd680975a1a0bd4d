// Where an object is: its place in the parent/children hierarchy and its
// local position, rotation and scale. World values are derived on demand
// by walking up to the root. Every object has exactly one transform.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace s3d {

enum class Space { Self, World };

class Transform final : public Component {
 public:
  explicit Transform(GameObject& owner) : Component(owner) {}
  ~Transform() override;

  Vec3 position() const;
  void setPosition(Vec3 world);
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 local);

  Quat rotation() const;
  void setRotation(Quat world);
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat local);

  // Degrees, composed z, then x, then y; each read back in [0, 360).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 worldDegrees);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 localDegrees);

  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 scale);
  // The scale in world space, ignoring any skew from rotated parents.
  Vec3 lossyScale() const;

  Vec3 forward() const;  // the rotated +z
  Vec3 up() const;       // the rotated +y
  Vec3 right() const;    // the rotated +x

  // Turns the transform so that forward points at the point.
  void lookAt(Vec3 worldPoint, Vec3 worldUp = {0, 1, 0});
  void rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
  void rotateAround(Vec3 worldPoint, Vec3 worldAxis, float degrees);
  void translate(Vec3 delta, Space relativeTo = Space::Self);

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const;
  Mat4 localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, otherwise
  // the local values are kept.
  void setParent(Transform* newParent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform& child(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  // The first direct child with this name, or nullptr.
  Transform* find(std::string_view childName) const;
  bool isChildOf(const Transform& ancestor) const;

  // Grows whenever this transform or one of its ancestors changes, so a
  // subsystem that mirrors the pose (physics) can tell when to resync.
  std::uint64_t worldStamp() const;

 private:
  void touch();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  std::uint64_t stamp_ = 0;
};

}  // namespace s3d
