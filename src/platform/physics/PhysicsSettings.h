// The physics settings in one record, with their defaults and units. The
// defaults suit a die about the size of a board box (0.2 to 0.6 units,
// 1 to 7 kg): with them a thrown die comes to rest about 2.6 s after the
// throw. Change them through Physics::setSettings, best before the scene
// starts; Engine::reset brings them back to these defaults.
#pragma once

#include "platform/math/Types.h"

namespace s3d {

struct PhysicsSettings {
  // Acceleration of every body that uses gravity, units per second squared.
  Vec3 gravity{0, -9.81f, 0};
  // Constraint solver iterations per step; more is stiffer and slower. At least 1.
  int solverIterations = 10;
  // A body falls asleep once its speed has stayed below both thresholds for
  // sleepTime seconds of game time. Units per second, radians per second,
  // seconds; a sleep time of 0 keeps every body awake.
  float sleepLinearThreshold = 0.1f;
  float sleepAngularThreshold = 0.1f;
  float sleepTime = 0.3f;
  // Continuous collision for small fast bodies, so that a die does not pass
  // through a thin board between two steps. A body is swept once it moves
  // more than ccdMotionFraction × its smallest half size in one step; the
  // sweep uses a sphere of ccdSweptSphereFraction × that half size. 0 turns
  // the sweep off.
  float ccdMotionFraction = 0.5f;
  float ccdSweptSphereFraction = 0.8f;
};

}  // namespace s3d
