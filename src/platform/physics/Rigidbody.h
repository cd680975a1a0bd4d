// A rigid body: makes its object move under gravity, forces and contacts.
// The colliders on the object and below it form the body's shape. The body
// and the object's transform follow each other: after every fixed step the
// transform takes the body's pose, and a transform moved by a script moves
// the body there (a teleport: it keeps its velocity and wakes up).
//
// Units: mass in kilograms, velocities in units per second and radians per
// second, forces in newtons, torques in newton metres, all in world axes.
// Drag slows the body each step: the velocity is multiplied by
// 1 / (1 + drag × step) (angular drag the same for the spin).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EngineKey.h"
#include "platform/math/Types.h"
#include "platform/physics/ForceMode.h"

namespace s3d {

struct BodyEntry;

class Rigidbody final : public Component {
 public:
  explicit Rigidbody(GameObject& owner);
  ~Rigidbody() override;

  // Greater than 0; default 1.
  float mass() const { return mass_; }
  void setMass(float kilograms);
  // At least 0; defaults 0 and 0.05.
  float drag() const { return drag_; }
  void setDrag(float value);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float value);

  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool value);

  // A kinematic body ignores gravity, forces and contacts; it goes where its
  // transform (or movePosition) puts it and pushes dynamic bodies aside.
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool value);

  Vec3 velocity() const;
  void setVelocity(Vec3 unitsPerSecond);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 radiansPerSecond);

  // World axes, through the centre of mass (the object's origin). Ignored by
  // kinematic bodies; wakes a sleeping body.
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // The physics engine's own resting state: the body has stayed below the
  // sleep thresholds for the sleep time (PhysicsSettings) and no longer moves.
  bool isSleeping() const;
  void wakeUp();
  void sleep();

  // The body's pose in the world. Setting it moves the body there at once
  // (with its transform), keeps the velocities and wakes the body.
  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);

  // Moves the body to the pose over the next fixed step: a kinematic body
  // sweeps there and pushes what is in its way; a dynamic body is placed.
  void movePosition(Vec3 world);
  void moveRotation(Quat world);


  // The physics world's link to its record of this rigidbody.
  BodyEntry*& entry(EngineKey) { return entry_; }
 protected:
  void attached() override;
  void detaching() override;
  void activeChanged(bool activeInHierarchy) override;

 private:
  BodyEntry* entry_ = nullptr;
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
};

}  // namespace s3d
