// How a force or a torque given to a rigid body changes its motion.
#pragma once

namespace s3d {

enum class ForceMode {
  // Acts over the next fixed step: the velocity changes by force × step ÷ mass
  // (torque: by the inverse inertia × torque × step).
  Force,
  // Changes the velocity at once by force ÷ mass (torque: inverse inertia × torque).
  Impulse,
  // Acts over the next fixed step whatever the mass: the velocity changes by
  // value × step (torque: the angular velocity changes by value × step).
  Acceleration,
  // Changes the velocity at once by the value, whatever the mass.
  VelocityChange,
};

}  // namespace s3d
