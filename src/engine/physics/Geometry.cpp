/*
 * Solves ray, point and sphere queries against each shape by formula. Box queries are turned into
 * the box's local frame, and capsules are treated as a segment with a radius. rayEnters turns away
 * origins inside the shape, then picks the solver by kind. The direction must have unit length,
 * since the sphere and capsule equations rely on it and distances are compared with maxDistance.
 * Read the outputs only after a true result: the normal may have been written for a hit that was
 * too far.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace s3d {
namespace {

// s.axis is used as an index into the vector, so it must be 0, 1 or 2.
Vec3 axisOf(const WorldShape& s) {
  Vec3 local{0, 0, 0};
  local[s.axis] = 1;
  return s.rotation * local;
}

// The capsule's segment between the centres of its two caps.
void segmentOf(const WorldShape& s, Vec3& a, Vec3& b) {
  const Vec3 half = axisOf(s) * s.halfSegment;
  a = s.position - half;
  b = s.position + half;
}

// Projects p onto the line and clamps to the ends. With a = (0,0,0), b = (0,2,0) and p = (1,3,0),
// the ratio is 6 / 4 = 1.5, clamped to 1, which gives b.
Vec3 closestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
  const Vec3 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  // A capsule without a straight part has both ends in one place; dividing by its length would
  // give NaN.
  if (length2 <= 0) return a;
  const float t = std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
  return a + ab * t;
}

// Takes the smaller root of t² + 2bt + c = 0. For a unit sphere at the origin and a ray from
// (0,0,−3) along +z, b = −3 and c = 8, so disc = 1, t = 2 and the normal is (0,0,−1).
bool raySphere(Vec3 center, float radius, Vec3 origin, Vec3 direction, float& t, Vec3& normal) {
  const Vec3 oc = origin - center;
  const float b = glm::dot(oc, direction);
  const float c = glm::dot(oc, oc) - radius * radius;
  if (c <= 0) return false;  // starts inside: no entry
  const float disc = b * b - c;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  // With the origin outside, both roots have the same sign, so a negative one means the sphere
  // lies behind the ray.
  if (t < 0) return false;
  normal = glm::normalize(origin + direction * t - center);
  return true;
}

// Slab method: the ray is inside the box while it is between all three pairs of faces, so it
// enters at the latest of the three entries and leaves at the earliest exit.
bool rayBox(const WorldShape& s, Vec3 origin, Vec3 direction, float& t, Vec3& normal) {
  const Quat inverse = glm::inverse(s.rotation);
  const Vec3 o = inverse * (origin - s.position);
  const Vec3 d = inverse * direction;
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 0;
  for (int i = 0; i < 3; ++i) {
    const float h = s.halfExtents[i];
    // The ray runs parallel to these faces. It is between them for its whole length or not at all,
    // and dividing by d[i] would be meaningless.
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < -h || o[i] > h) return false;
      continue;
    }
    float t1 = (-h - o[i]) / d[i];
    float t2 = (h - o[i]) / d[i];
    float sign = -1;  // entering through the -h face
    // A ray travelling toward −i meets the +h face first. From o = 3 with d = −1 and h = 1, t1 = 4
    // and t2 = 2 are swapped and the normal points to +i.
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > enter) {
      enter = t1;
      enterAxis = i;
      enterSign = sign;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  if (enterAxis < 0 || enter < 0) return false;
  t = enter;
  Vec3 local{0, 0, 0};
  local[enterAxis] = enterSign;
  normal = s.rotation * local;
  return true;
}

// Tests the side wall as an endless cylinder cut to the segment, then a sphere at each end, and
// keeps the nearest entry.
bool rayCapsule(const WorldShape& s, Vec3 origin, Vec3 direction, float& t, Vec3& normal) {
  Vec3 a, b;
  segmentOf(s, a, b);
  float best = std::numeric_limits<float>::infinity();
  Vec3 bestNormal{0, 0, 0};
  // The side wall between the caps.
  const Vec3 ba = b - a;
  const Vec3 oa = origin - a;
  const float baba = glm::dot(ba, ba);
  if (baba > 0) {
    const float bard = glm::dot(ba, direction);
    const float baoa = glm::dot(ba, oa);
    // Coefficients of k2·t² + 2·k1·t + k0 = 0, all scaled by baba so that the axis need not be
    // normalised. k2 near 0 means a ray parallel to the axis, which can only enter through a cap.
    const float k2 = baba - bard * bard;
    const float k1 = baba * glm::dot(oa, direction) - baoa * bard;
    const float k0 = baba * glm::dot(oa, oa) - baoa * baoa - s.radius * s.radius * baba;
    if (k2 > 1e-12f) {
      const float h = k1 * k1 - k2 * k0;
      if (h >= 0) {
        const float tt = (-k1 - std::sqrt(h)) / k2;
        // Position along the axis, also scaled by baba: strictly between 0 and baba the hit is on
        // the wall, beyond that it is left to the caps.
        const float y = baoa + tt * bard;
        if (tt >= 0 && y > 0 && y < baba) {
          best = tt;
          bestNormal = glm::normalize(oa + direction * tt - ba * (y / baba));
        }
      }
    }
  }
  // The two caps.
  for (Vec3 cap : {a, b}) {
    float tc;
    Vec3 nc;
    // A ray from outside that reaches the inner half of a cap's sphere has already crossed the
    // wall, so the comparison with best discards that false surface.
    if (raySphere(cap, s.radius, origin, direction, tc, nc) && tc < best) {
      best = tc;
      bestNormal = nc;
    }
  }
  if (!std::isfinite(best)) return false;
  t = best;
  normal = bestNormal;
  return true;
}

}  // namespace

bool containsPoint(const WorldShape& s, Vec3 p) {
  switch (s.kind) {
    case WorldShape::Kind::Box: {
      const Vec3 local = glm::inverse(s.rotation) * (p - s.position);
      return std::abs(local.x) <= s.halfExtents.x && std::abs(local.y) <= s.halfExtents.y &&
             std::abs(local.z) <= s.halfExtents.z;
    }
    case WorldShape::Kind::Sphere: {
      const Vec3 d = p - s.position;
      return glm::dot(d, d) <= s.radius * s.radius;
    }
    case WorldShape::Kind::Capsule: {
      Vec3 a, b;
      segmentOf(s, a, b);
      const Vec3 d = p - closestOnSegment(a, b, p);
      return glm::dot(d, d) <= s.radius * s.radius;
    }
  }
  return false;
}

bool rayEnters(const WorldShape& s, Vec3 origin, Vec3 direction, float maxDistance, float& distance, Vec3& normal) {
  // Needed for capsules above all: from inside the straight part a ray can still enter a cap's
  // sphere, which would count as a hit on an inner surface.
  if (containsPoint(s, origin)) return false;
  float t = 0;
  bool hit = false;
  switch (s.kind) {
    case WorldShape::Kind::Box:
      hit = rayBox(s, origin, direction, t, normal);
      break;
    case WorldShape::Kind::Sphere:
      hit = raySphere(s.position, s.radius, origin, direction, t, normal);
      break;
    case WorldShape::Kind::Capsule:
      hit = rayCapsule(s, origin, direction, t, normal);
      break;
  }
  if (!hit || t > maxDistance) return false;
  distance = t;
  return true;
}

bool overlapsSphere(const WorldShape& s, Vec3 center, float radius) {
  switch (s.kind) {
    case WorldShape::Kind::Box: {
      const Vec3 local = glm::inverse(s.rotation) * (center - s.position);
      // The box point nearest to the centre. A centre inside the box clamps to itself, giving
      // distance 0 and so an overlap for any radius.
      const Vec3 closest = glm::clamp(local, -s.halfExtents, s.halfExtents);
      const Vec3 d = local - closest;
      return glm::dot(d, d) <= radius * radius;
    }
    case WorldShape::Kind::Sphere: {
      const Vec3 d = center - s.position;
      const float r = radius + s.radius;
      return glm::dot(d, d) <= r * r;
    }
    case WorldShape::Kind::Capsule: {
      Vec3 a, b;
      segmentOf(s, a, b);
      const Vec3 d = center - closestOnSegment(a, b, center);
      // The sphere touches when its centre is within the sum of both radii of the capsule's
      // segment.
      const float r = radius + s.radius;
      return glm::dot(d, d) <= r * r;
    }
  }
  return false;
}

}  // namespace s3d
