// Transforms: Euler composition and read-back, hierarchy, facing a point.
#include "platform/core/GameObject.h"
#include "platform/math/Euler.h"
#include "support/EngineTest.h"

#include <glm/gtc/quaternion.hpp>

namespace s3d {
namespace {

using testing::EngineTest;

// Rotations are checked by what they do to a direction or by the angles read back from them, and
// transforms by setting one side of a pose, local or world, and reading the other. Vector results
// are compared one component at a time with a tolerance, since they come out of trigonometry.
// Angles are in degrees, +z is forward and +y is up. No test runs a frame: changes to a transform
// have to be visible at once.
void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

TEST(Euler, TurnsComposeAboutZThenXThenAHeadingAboutY) {
  // A heading of 90 turns forward (+z) to +x; a pitch of 90 turns it down.
  expectNear(quatFromEuler({0, 90, 0}) * Vec3(0, 0, 1), {1, 0, 0});
  expectNear(quatFromEuler({90, 0, 0}) * Vec3(0, 0, 1), {0, -1, 0});
  // z first: the roll moves +x to +y, then the pitch leaves y up turned to +z,
  // then the heading carries +z to +x.
  expectNear(quatFromEuler({90, 90, 90}) * Vec3(1, 0, 0), {1, 0, 0});
  const Quat composed = quatFromEuler({30, 40, 50});
  // A product of quaternions applies its rightmost factor first: 50 about z, then 30 about x, then
  // 40 about y.
  const Quat byHand = glm::angleAxis(glm::radians(40.0f), Vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(30.0f), Vec3(1, 0, 0)) *
                      glm::angleAxis(glm::radians(50.0f), Vec3(0, 0, 1));
  // A quaternion and its negative are the same rotation, so the sign of the dot product is ignored
  // and a magnitude of 1 means equal.
  EXPECT_NEAR(std::abs(glm::dot(composed, byHand)), 1.0f, 1e-6f);
}

// Many triples describe one rotation, so what is read back may differ from what went in: {-10,
// 380, -30} returns as {350, 20, 330}.
struct EulerCase {
  Vec3 in;
  Vec3 readBack;
};

class EulerReadBack : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerReadBack, AnglesComeBackInZeroToThreeSixty) {
  // Plain numbers are compared, so 359.999 would fail where 0 is expected although the rotation is
  // nearly the same.
  expectNear(eulerFromQuat(quatFromEuler(GetParam().in)), GetParam().readBack, 2e-3f);
}

// At a pitch of 90 heading and roll turn about the same line and cannot be told apart; the last
// row expects the whole turn in the heading and a roll of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, EulerReadBack,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{0, -90, 0}, {0, 270, 0}},
                      EulerCase{{0, 90, 0}, {0, 90, 0}}, EulerCase{{90, 0, 0}, {90, 0, 0}},
                      EulerCase{{45, 0, 0}, {45, 0, 0}}, EulerCase{{270, 0, 0}, {270, 0, 0}},
                      EulerCase{{180, 0, 0}, {0, 180, 180}},  // the same rotation, read the usual way
                      EulerCase{{0, 0, 270}, {0, 0, 270}}, EulerCase{{0, 0, 90}, {0, 0, 90}},
                      EulerCase{{10, 20, 30}, {10, 20, 30}}, EulerCase{{-10, 380, -30}, {350, 20, 330}},
                      EulerCase{{90, 30, 0}, {90, 30, 0}}));

TEST(Euler, WrapKeepsAnglesBelowThreeSixty) {
  EXPECT_EQ(wrapDegrees(360), 0);
  // Adding 360 to so small a negative number rounds to exactly 360 in a float, which is outside
  // the range and has to become 0.
  EXPECT_EQ(wrapDegrees(-1e-7f), 0);
  EXPECT_NEAR(wrapDegrees(-90), 270, 1e-4);
  EXPECT_NEAR(wrapDegrees(725), 5, 1e-4);
}

class TransformTest : public EngineTest {};

TEST_F(TransformTest, ChildrenFollowTheirParentInWorldSpace) {
  GameObject& parent = createObject("parent");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  GameObject& child = createObject("child", &parent.transform());
  child.transform().setLocalPosition({0, 0, 1});  // one unit ahead of the parent
  // The parent's heading turns the child's local +z into world +x, so x is 10 + 1.
  expectNear(child.transform().position(), {11, 0, 0});
  expectNear(child.transform().eulerAngles(), {0, 90, 0});

  child.transform().setPosition({10, 5, 0});
  // The offset of 5 lies along the axis the parent is turned about, so the turn leaves it
  // unchanged.
  expectNear(child.transform().localPosition(), {0, 5, 0});

  // Re-parenting keeps the world pose unless asked not to.
  child.transform().setParent(nullptr);
  expectNear(child.transform().position(), {10, 5, 0});
  // Passing false keeps the local numbers, so the former world position is now read as an offset
  // from the parent.
  child.transform().setParent(&parent.transform(), false);
  expectNear(child.transform().localPosition(), {10, 5, 0});
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  GameObject& o = createObject("o");
  o.transform().setPosition({1, 0, 1});
  o.transform().lookAt({3, 0, 1});
  expectNear(o.transform().forward(), {1, 0, 0});
  expectNear(o.transform().eulerAngles(), {0, 90, 0});
  // The direction has no length here, so the earlier heading has to be kept.
  o.transform().lookAt({1, 0, 1});  // its own position: nothing to face
  expectNear(o.transform().forward(), {1, 0, 0});
}

TEST_F(TransformTest, RotateTurnsAboutTheLocalOrTheWorldAxis) {
  GameObject& o = createObject("o");
  o.transform().setEulerAngles({90, 0, 0});  // forward points down, local up points +z
  // Local up is world +z at this point, and a quarter turn about it carries forward from -y to +x.
  o.transform().rotate({0, 1, 0}, 90, Space::Self);
  expectNear(o.transform().forward(), {1, 0, 0});
  o.transform().setEulerAngles({90, 0, 0});
  // World up runs along the line forward already points down, so this turn leaves forward where it
  // is.
  o.transform().rotate({0, 1, 0}, 90, Space::World);
  expectNear(o.transform().forward(), {0, -1, 0});
}

TEST_F(TransformTest, AChildCannotAdoptItsAncestor) {
  GameObject& a = createObject("a");
  GameObject& b = createObject("b", &a.transform());
  // Obeying would close a loop of parents. The request is dropped and both links stay as they
  // were.
  a.transform().setParent(&b.transform());
  EXPECT_EQ(a.transform().parent(), nullptr);
  EXPECT_EQ(b.transform().parent(), &a.transform());
}

TEST_F(TransformTest, FindLooksOnlyAtActiveObjectsInCreationOrder) {
  GameObject& first = createObject("twin");
  GameObject& second = createObject("twin");
  EXPECT_EQ(GameObject::find("twin"), &first);
  // An inactive object is passed over, so the search moves on to the next one with that name.
  first.setActive(false);
  EXPECT_EQ(GameObject::find("twin"), &second);
  EXPECT_EQ(GameObject::find("nobody"), nullptr);
}

}  // namespace
}  // namespace s3d
