// Euler angles as the scripts use them: degrees about x, y and z, composed
// as a turn about z first, then about x, then a heading about y applied
// last. Read back, each angle lies in [0, 360).
#pragma once

#include "platform/math/Types.h"

namespace s3d {

Quat quatFromEuler(Vec3 degrees);
Vec3 eulerFromQuat(const Quat& rotation);

// An angle in degrees brought into [0, 360).
float wrapDegrees(float degrees);

}  // namespace s3d
