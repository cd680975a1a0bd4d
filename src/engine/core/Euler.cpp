#include "platform/math/Euler.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace s3d {

float wrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  // fmod of a tiny negative number gives 360 after the addition.
  if (wrapped >= 360.0f) wrapped = 0;
  return wrapped;
}

Quat quatFromEuler(Vec3 degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // z first, then x, then the heading about y.
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& rotation) {
  // Work in double: the angles are read back often (the board camera eases
  // them every frame) and single precision drifts near the quarter turns.
  const double w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (n < 1e-12) return {0, 0, 0};
  const double qw = w / n, qx = x / n, qy = y / n, qz = z / n;
  // Entries of the rotation matrix R = Ry * Rx * Rz (row, column).
  const double m00 = 1 - 2 * (qy * qy + qz * qz);
  const double m02 = 2 * (qx * qz + qw * qy);
  const double m10 = 2 * (qx * qy + qw * qz);
  const double m11 = 1 - 2 * (qx * qx + qz * qz);
  const double m12 = 2 * (qy * qz - qw * qx);
  const double m20 = 2 * (qx * qz - qw * qy);
  const double m22 = 1 - 2 * (qx * qx + qy * qy);
  const double sinX = std::clamp(-m12, -1.0, 1.0);
  double ax, ay, az;
  if (std::abs(sinX) < 0.9999995) {
    ax = std::asin(sinX);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: the heading and the roll share one axis;
    // put it all into the heading.
    ax = sinX > 0 ? M_PI / 2 : -M_PI / 2;
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  auto deg = [](double rad) { return wrapDegrees(static_cast<float>(rad * 180.0 / M_PI)); };
  return {deg(ax), deg(ay), deg(az)};
}

}  // namespace s3d
