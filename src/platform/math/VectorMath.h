// Vector and rotation helpers the scripts use for motion and cameras:
// step towards a target, linear and spherical interpolation, distances and
// the angle between two rotations (degrees). Header-only.
#pragma once

#include "platform/math/Types.h"

#include <algorithm>
#include <cmath>

namespace s3d {

// Linear interpolation with t clamped to [0, 1]; exact at both ends.
inline float lerp(float a, float b, float t) { return std::lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }
inline float lerpUnclamped(float a, float b, float t) { return std::lerp(a, b, t); }

inline Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
  return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }

inline float sqrMagnitude(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float magnitude(Vec3 v) { return std::sqrt(sqrMagnitude(v)); }
inline float distance(Vec3 a, Vec3 b) { return magnitude(b - a); }

// Moves from current towards target by at most maxDelta, landing exactly on
// target when it is within the step (so `position == target` ends a walk).
// A negative maxDelta moves away.
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 toTarget = target - current;
  float sqrDistance = sqrMagnitude(toTarget);
  if (sqrDistance == 0.0f || (maxDelta >= 0.0f && sqrDistance <= maxDelta * maxDelta)) return target;
  float length = std::sqrt(sqrDistance);
  return current + toTarget / length * maxDelta;
}

inline float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// Spherical interpolation along the shorter arc, t clamped to [0, 1]; t = 0
// answers a and t = 1 answers b exactly.
inline Quat slerp(const Quat& a, const Quat& b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return glm::normalize(glm::slerp(a, b, t));
}

// The angle in degrees, in [0, 180], of the turn from rotation a to b
// (unit quaternions; q and -q are the same rotation).
inline float angleBetween(const Quat& a, const Quat& b) {
  float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
  // Below this the rotations are the same up to float noise.
  if (d > 1.0f - 1e-6f) return 0.0f;
  return glm::degrees(2.0f * std::acos(d));
}

// Turns from `from` towards `to` by at most maxDegrees, landing exactly on
// `to` when it is within the step.
inline Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = angleBetween(from, to);
  if (angle == 0.0f || angle <= maxDegrees) return to;
  return slerp(from, to, maxDegrees / angle);
}

}  // namespace s3d
