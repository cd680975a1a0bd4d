// Vector and rotation helpers: steps that land exactly, clamped
// interpolation, slerp ends, angles between rotations.
#include "platform/math/VectorMath.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace s3d {
namespace {

// Rotations about a single axis make the expected values easy to work out: the angle between two
// of them is the difference of their degrees. Where a helper promises to arrive, the tests compare
// with exact equality, since callers may loop until a value equals its target; in-between results
// get a tolerance. The stepping tests repeat a helper on its own result and count the steps.
Quat aboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); }

TEST(VectorMath, MoveTowardsLandsExactlyOnTheTarget) {
  // A token walking one box per second at 60 frames a second.
  Vec3 position(0, 1, 0);
  const Vec3 target(1, 1, 0.3f);
  int frames = 0;
  // The loop ends only if the last step returns the target itself and not a value near it. The
  // bound turns a miss into a failed test instead of an endless loop.
  while (position != target && frames < 1000) {
    Vec3 next = moveTowards(position, target, 1.0f / 60.0f);
    ASSERT_LE(distance(next, target), distance(position, target));
    position = next;
    ++frames;
  }
  EXPECT_EQ(position, target);
  EXPECT_EQ(frames, 63);  // ceil(1.044 * 60)

  EXPECT_EQ(moveTowards(Vec3(0), Vec3(0.5f, 0, 0), 1.0f), Vec3(0.5f, 0, 0));  // within one step
  // With no distance to cover there is no direction either, so the start must come back without a
  // division by zero.
  EXPECT_EQ(moveTowards(Vec3(2), Vec3(2), 0.0f), Vec3(2));
  // The way to (3, 4, 0) is 5 long, so one unit along it gives 3/5 and 4/5.
  Vec3 partial = moveTowards(Vec3(0), Vec3(3, 4, 0), 1.0f);
  EXPECT_FLOAT_EQ(partial.x, 0.6f);
  EXPECT_FLOAT_EQ(partial.y, 0.8f);
  // A negative step leads away from the target.
  Vec3 away = moveTowards(Vec3(0), Vec3(1, 0, 0), -1.0f);
  EXPECT_FLOAT_EQ(away.x, -1.0f);
}

TEST(VectorMath, MoveTowardsForNumbers) {
  EXPECT_EQ(moveTowards(0.0f, 1.0f, 0.3f), 0.3f);
  EXPECT_EQ(moveTowards(0.9f, 1.0f, 0.3f), 1.0f);
  EXPECT_EQ(moveTowards(1.0f, -1.0f, 0.5f), 0.5f);
  EXPECT_EQ(moveTowards(-0.8f, -1.0f, 0.5f), -1.0f);
  float value = 0;
  // Seven steps of 0.1 add up to 0.7 only roughly in floats. The result has to settle on the
  // target and stay there for the steps left over.
  for (int i = 0; i < 10; ++i) value = moveTowards(value, 0.7f, 0.1f);
  EXPECT_EQ(value, 0.7f);
}

TEST(VectorMath, LerpClampsAndIsExactAtTheEnds) {
  Vec3 a(1, 2, 3);
  // Such values are rounded in a float, so computing a + (b - a) could miss b by a little; at the
  // ends the inputs themselves are expected.
  Vec3 b(-4.1f, 0.3f, 7.7f);
  EXPECT_EQ(lerp(a, b, 0.0f), a);
  EXPECT_EQ(lerp(a, b, 1.0f), b);
  EXPECT_EQ(lerp(a, b, -2.0f), a);
  EXPECT_EQ(lerp(a, b, 3.0f), b);
  Vec3 mid = lerp(Vec3(0), Vec3(2, 4, -8), 0.5f);
  EXPECT_EQ(mid, Vec3(1, 2, -4));
  // The board camera eases by an eighth of what remains each frame.
  EXPECT_FLOAT_EQ(lerp(0.0f, 8.0f, 0.125f), 1.0f);
  EXPECT_EQ(lerp(1.0f, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(lerp(1.0f, 2.0f, -5.0f), 1.0f);
  // This variant does not limit the factor, so 2 goes twice as far as the end.
  EXPECT_EQ(lerpUnclamped(Vec3(0), Vec3(1, 0, 0), 2.0f), Vec3(2, 0, 0));
  EXPECT_EQ(lerpUnclamped(0.0f, 1.0f, -1.0f), -1.0f);
}

TEST(VectorMath, DistanceAndSquaredMagnitude) {
  EXPECT_FLOAT_EQ(sqrMagnitude(Vec3(1, 2, 2)), 9.0f);
  EXPECT_FLOAT_EQ(magnitude(Vec3(1, 2, 2)), 3.0f);
  EXPECT_FLOAT_EQ(distance(Vec3(1, 1, 1), Vec3(4, 5, 1)), 5.0f);
  EXPECT_EQ(distance(Vec3(3), Vec3(3)), 0.0f);
}

TEST(VectorMath, SlerpEndsAndClamps) {
  Quat a = aboutY(10);
  Quat b = aboutY(100);
  // Quaternions are compared by component here, so the ends must return the very inputs.
  EXPECT_EQ(slerp(a, b, 0.0f), a);
  EXPECT_EQ(slerp(a, b, 1.0f), b);
  EXPECT_EQ(slerp(a, b, -1.0f), a);
  EXPECT_EQ(slerp(a, b, 2.0f), b);
  EXPECT_NEAR(angleBetween(slerp(a, b, 0.5f), aboutY(55)), 0.0f, 0.05f);
  EXPECT_NEAR(glm::length(slerp(a, b, 0.3f)), 1.0f, 1e-6f);
  // The shorter way round: from 10 to 350 degrees passes through 0.
  EXPECT_NEAR(angleBetween(slerp(aboutY(10), aboutY(350), 0.5f), aboutY(0)), 0.0f, 0.05f);
}

TEST(VectorMath, AngleBetweenRotations) {
  EXPECT_NEAR(angleBetween(aboutY(0), aboutY(90)), 90.0f, 1e-3f);
  EXPECT_NEAR(angleBetween(aboutY(30), aboutY(-30)), 60.0f, 1e-3f);
  EXPECT_NEAR(angleBetween(aboutY(0), aboutY(180)), 180.0f, 1e-3f);
  // A turn of 270 is 90 the other way, and the shorter one is reported.
  EXPECT_NEAR(angleBetween(aboutY(0), aboutY(270)), 90.0f, 1e-3f);
  EXPECT_EQ(angleBetween(aboutY(45), aboutY(45)), 0.0f);
  Quat q = aboutY(45);
  // Opposite signs give a dot product of -1, which must count as no turn at all and not as a full
  // one.
  EXPECT_EQ(angleBetween(q, -q), 0.0f);  // the same rotation
}

TEST(VectorMath, RotateTowardsLandsExactly) {
  Quat current = aboutY(0);
  const Quat target = aboutY(50);
  int steps = 0;
  while (current != target && steps < 100) {
    current = rotateTowards(current, target, 7.0f);
    ++steps;
  }
  EXPECT_EQ(current, target);
  // Seven steps of 7 degrees reach 49, and the eighth covers the last degree by taking the target
  // itself.
  EXPECT_EQ(steps, 8);
}

}  // namespace
}  // namespace s3d
