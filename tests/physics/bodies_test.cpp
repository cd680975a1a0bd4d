// Rigid bodies: resting and sleeping, the four force modes, drag, kinematic
// bodies, teleports, compound shapes, fast bodies, reset and bad input.
#include <cstring>
#include <ostream>

#include "PhysicsScene.h"
#include "engine/log/LogCapture.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

namespace s3d {
namespace {

using testing::PhysicsTest;

// Runs rigid bodies through the physics world at one fixed step per frame, so a result after N
// frames can be checked against arithmetic for N steps of 0.02 s. The tests build objects with the
// fixture's helpers, act on the Rigidbody or its transform, advance with run.frames or run.until,
// then read the outcome back. Body and transform are two views of one pose, and several tests
// write one and read the other. The physics settings are shared by the whole world, and
// Engine::reset puts them back to their defaults.
class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, ADroppedCubeComesToRestFallsAsleepStaysAsleepAndAPushWakesIt) {
  board();
  Rigidbody& die = dynamicBox("die", {0, 1, 0}, 0.2f, 7);
  die.transform().setEulerAngles({20, 10, 35});

  // The 250 frames are 5 s at 0.02 s a step. The die starts tilted, so it has to tumble onto a
  // face before it can sleep; its centre then lies half its 0.2 size above the board, at 0.1.
  ASSERT_TRUE(run.until([&] { return die.isSleeping(); }, 250)) << "not asleep within 5 s of game time";
  const Vec3 rest = die.position();
  EXPECT_NEAR(rest.y, 0.1f, 0.02f) << "resting on the board, not in it";
  EXPECT_EQ(die.transform().position(), rest);

  // Another 3 s without a touch: solver jitter must not wake the die, and the exact comparison
  // after the loop also rules out slow creep.
  for (int i = 0; i < 150; ++i) {
    run.frames(1);
    ASSERT_TRUE(die.isSleeping()) << "woke by itself after " << i + 1 << " frames";
  }
  EXPECT_EQ(die.position(), rest);

  // The push wakes the body at once, before a step has run, but the speed comes only with the
  // step: 1600 * 0.02 / 7 is about 4.57, less 0.2 for gravity, hence the bound of 4.
  die.addForce({0, 1600, 0});
  EXPECT_FALSE(die.isSleeping());
  run.frames(1);
  EXPECT_GT(die.velocity().y, 4.0f);
  EXPECT_GT(die.position().y, rest.y);
}

// One row of the force mode table. A 2 kg unit cube has inertia 2 * (1 + 1) / 12 = 1/3 about each
// axis, so a mode that respects inertia multiplies the torque by 3.
struct ModeCase {
  const char* name;
  ForceMode mode;
  Vec3 linear;   // expected velocity change for a force of (3, 4, -2) on 2 kg
  Vec3 angular;  // expected spin change for a torque of (0, 0.5, 0.25) on a 2 kg unit cube (I = 1/3)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModeTest, OneStepChangesTheVelocityByTheModesRule) {
  const ModeCase& c = GetParam();
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 2);
  // Gravity and angular drag are switched off so that the force and the torque alone account for
  // the velocities after the step.
  body.setUseGravity(false);
  body.setAngularDrag(0);
  body.addForce({3, 4, -2}, c.mode);
  body.addTorque({0, 0.5f, 0.25f}, c.mode);
  run.frames(1);
  const Vec3 v = body.velocity();
  const Vec3 w = body.angularVelocity();
  for (int i = 0; i < 3; ++i) {
    // The tolerance is relative above 1 and absolute below it, so expected components of zero can
    // still be compared.
    EXPECT_NEAR(v[i], c.linear[i], 1e-4f * std::max(1.0f, std::abs(c.linear[i]))) << "axis " << i;
    EXPECT_NEAR(w[i], c.angular[i], 1e-4f * std::max(1.0f, std::abs(c.angular[i]))) << "axis " << i;
  }
  // The force acted once: the next step keeps the velocity.
  run.frames(1);
  EXPECT_NEAR(glm::length(body.velocity() - v), 0, 1e-5f);
}

constexpr float kDt = Engine::kFixedStep;
// Force and Impulse divide by mass or inertia, Force and Acceleration multiply by the step. For
// the y force of 4 the rows give 0.04, 0.08, 2 and 4; for the y torque of 0.5 they give 0.03,
// 0.01, 1.5 and 0.5.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(
        ModeCase{"Force", ForceMode::Force, Vec3(3, 4, -2) * kDt / 2.0f, Vec3(0, 0.5f, 0.25f) * kDt * 3.0f},
        ModeCase{"Acceleration", ForceMode::Acceleration, Vec3(3, 4, -2) * kDt, Vec3(0, 0.5f, 0.25f) * kDt},
        ModeCase{"Impulse", ForceMode::Impulse, Vec3(3, 4, -2) / 2.0f, Vec3(0, 0.5f, 0.25f) * 3.0f},
        ModeCase{"VelocityChange", ForceMode::VelocityChange, Vec3(3, 4, -2), Vec3(0, 0.5f, 0.25f)}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(BodyTest, AOneStepThrowOnAFallingBodyAddsTheForceAndOneStepOfGravity) {
  Rigidbody& die = dynamicBox("die", {0, 5, 0}, 0.2f, 7);
  die.addForce({0, 1750, 0});
  run.frames(1);
  // 1750 * 0.02 / 7 = 5 up, less 9.81 * 0.02 = 0.196 for gravity, leaves about 4.804. A force
  // spread over more than one step, or gravity left out of the first, would miss this.
  EXPECT_NEAR(die.velocity().y, 1750 * kDt / 7 - 9.81f * kDt, 1e-4f);
}

TEST_F(BodyTest, DragSlowsTheBodyByOneOverOnePlusDragTimesTheStepEachStep) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 1);
  body.setUseGravity(false);
  body.setDrag(5);
  body.setAngularDrag(2);
  body.setVelocity({10, 0, 0});
  body.setAngularVelocity({0, 4, 0});
  run.frames(1);
  // Dividing by 1 + drag * step cannot turn the velocity round, however large the drag. Here 10 /
  // 1.1 is about 9.09, and the second step gives 10 / 1.21, about 8.26.
  EXPECT_NEAR(body.velocity().x, 10 / (1 + 5 * kDt), 1e-4f);
  EXPECT_NEAR(body.angularVelocity().y, 4 / (1 + 2 * kDt), 1e-4f);
  run.frames(1);
  EXPECT_NEAR(body.velocity().x, 10 / ((1 + 5 * kDt) * (1 + 5 * kDt)), 1e-4f);
}

TEST_F(BodyTest, AKinematicBodyIgnoresGravityAndForcesAndGoesWhereItIsPlaced) {
  Rigidbody& body = dynamicBox("lift", {0, 3, 0}, 1, 1);
  body.setIsKinematic(true);
  body.addForce({0, 100, 0}, ForceMode::Impulse);
  body.addTorque({0, 100, 0}, ForceMode::VelocityChange);
  run.frames(50);
  EXPECT_EQ(body.position(), Vec3(0, 3, 0));
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(body.angularVelocity(), Vec3(0));

  // Placement takes effect without a step, whether it comes through the body or through the
  // transform; the frames afterwards must not pull the body back.
  body.setPosition({2, 4, 0});
  EXPECT_EQ(body.position(), Vec3(2, 4, 0));
  body.transform().setPosition({-1, 2, 0});
  EXPECT_EQ(body.position(), Vec3(-1, 2, 0));
  run.frames(5);
  EXPECT_EQ(body.transform().position(), Vec3(-1, 2, 0));

  // Made dynamic again, it falls.
  body.setIsKinematic(false);
  // This also shows that the impulse given while kinematic was not stored: 100 on 1 kg would send
  // the body upwards instead.
  run.frames(10);
  EXPECT_LT(body.position().y, 2.0f);
}

TEST_F(BodyTest, AKinematicMovePushesADynamicBodyOutOfItsWay) {
  board();
  Rigidbody& box = dynamicBox("box", {0, 0.25f, 0}, 0.5f, 1);
  // The paddle's underside is at 0.3 - 0.25 = 0.05, clear of the board, and its front face starts
  // 0.5 short of the box.
  Rigidbody& paddle = dynamicBox("paddle", {-1, 0.3f, 0}, 0.5f, 1);
  paddle.setIsKinematic(true);
  run.frames(20);
  const float start = box.position().x;
  for (int i = 0; i < 60; ++i) {
    // movePosition sweeps the paddle 0.02 per step, 1.2 in all. Its front face goes from -0.75 to
    // 0.45, which should carry the centre of the box to about 0.7, well beyond the 0.3 asked for.
    paddle.movePosition(paddle.position() + Vec3(0.02f, 0, 0));
    run.frames(1);
  }
  EXPECT_NEAR(paddle.position().x, -1 + 60 * 0.02f, 1e-4f);
  EXPECT_NEAR(paddle.transform().position().x, paddle.position().x, 1e-6f);
  EXPECT_GT(box.position().x, start + 0.3f) << "the paddle passed through the box";
}

TEST_F(BodyTest, MovingTheTransformTeleportsTheBodyKeepsItsVelocityAndWakesIt) {
  board();
  Rigidbody& die = dynamicBox("die", {0, 0.1f, 0}, 0.2f, 7);
  ASSERT_TRUE(run.until([&] { return die.isSleeping(); }, 250));

  // Writing the transform must reach the sleeping body at once and wake it, or it would hang at
  // the new place.
  die.transform().setPosition({1, 2, 1});
  EXPECT_EQ(die.position(), Vec3(1, 2, 1));
  EXPECT_FALSE(die.isSleeping());
  run.frames(1);
  EXPECT_LT(die.position().y, 2.0f);

  die.setVelocity({3, 0, 0});
  die.setPosition({-2, 3, 0});
  EXPECT_EQ(die.transform().position(), Vec3(-2, 3, 0));
  EXPECT_EQ(die.velocity(), Vec3(3, 0, 0));
}

TEST_F(BodyTest, ASleepingBodyWakesWhenWhatItRestsOnGoesOrMoves) {
  GameObject& shelf = staticBox("shelf", {0, -0.1f, 0}, {2, 0.2f, 2});
  Rigidbody& die = dynamicBox("die", {0, 0.1f, 0}, 0.2f, 7);
  ASSERT_TRUE(run.until([&] { return die.isSleeping(); }, 250));
  // Taking the support away does not touch the die itself, so the world has to wake what rested on
  // it. Half a second of free fall is over one unit, far below the -0.5 limit.
  shelf.setActive(false);
  run.frames(25);
  EXPECT_LT(die.position().y, -0.5f) << "left asleep in the air";

  shelf.setActive(true);
  die.setPosition({0, 0.1f, 0});
  ASSERT_TRUE(run.until([&] { return die.isSleeping(); }, 250));
  // The shelf's top drops from 0 to -1, so the die should settle with its centre at -1 + 0.1 =
  // -0.9.
  shelf.transform().setPosition({0, -1.1f, 0});
  run.frames(50);
  EXPECT_NEAR(die.position().y, -0.9f, 0.02f) << "followed the shelf down";
}

TEST_F(BodyTest, ChildCollidersFormTheBodysShape) {
  board();
  // A body with no collider of its own and a plate hanging 0.5 below it.
  GameObject& root = createObject("sled");
  root.transform().setPosition({0, 2, 0});
  // The body is added before its child colliders exist, so its shape has to be rebuilt as each
  // child arrives.
  Rigidbody& body = root.addComponent<Rigidbody>();
  GameObject& plate = createObject("plate", &root.transform());
  plate.transform().setLocalPosition({0, -0.5f, 0});
  plate.addComponent<BoxCollider>(Vec3(1, 0.2f, 1));
  GameObject& mast = createObject("mast", &root.transform());
  mast.transform().setLocalPosition({0, 0.5f, 0});
  mast.addComponent<BoxCollider>(Vec3(0.2f, 1, 0.2f));

  ASSERT_TRUE(run.until([&] { return body.isSleeping(); }, 300));
  EXPECT_NEAR(body.position().y, 0.1f + 0.5f, 0.02f) << "the plate rests on the board";
  EXPECT_NEAR(plate.transform().position().y, 0.1f, 0.02f);
}

// One shape for the fast throw: a single box, or the same outline made of two child boxes.
struct FastCase {
  const char* name;
  bool compound;
};

void PrintTo(const FastCase& c, std::ostream* out) { *out << c.name; }

class FastBodyTest : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastBodyTest, ASmallFastDieDoesNotPassThroughTheThinBoard) {
  board();
  GameObject& die = createObject("die");
  die.transform().setPosition({0, 3, 0});
  if (GetParam().compound) {
    // Two halves: Bullet's own sweep does not cover compound shapes.
    for (float x : {-0.05f, 0.05f}) {
      // Each half is 0.1 wide and centred at x = -0.05 or 0.05, so together they fill the same 0.2
      // cube as the plain box.
      GameObject& half = createObject("half", &die.transform());
      half.transform().setLocalPosition({x, 0, 0});
      half.addComponent<BoxCollider>(Vec3(0.1f, 0.2f, 0.2f));
    }
  } else {
    die.addComponent<BoxCollider>(Vec3(0.2f));
  }
  Rigidbody& body = die.addComponent<Rigidbody>();
  // 1.6 units a step: eight die widths, eight board thicknesses.
  body.setVelocity({0, -80, 0});
  run.frames(100);
  EXPECT_GT(body.position().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FastBodyTest, ::testing::Values(FastCase{"Box", false}, FastCase{"Compound", true}),
                         [](const ::testing::TestParamInfo<FastCase>& info) { return std::string(info.param.name); });

TEST_F(BodyTest, WithoutTheSweepTheSameThrowFallsThrough) {
  // Shows that the fast-body cases above test the sweep and not luck.
  PhysicsSettings settings = Physics::settings();
  // Zero switches the sweep off. The other settings are copied from the current ones, so nothing
  // else differs from the fast-body cases but the mass, which free fall does not depend on.
  settings.ccdMotionFraction = 0;
  Physics::setSettings(settings);
  board();
  Rigidbody& die = dynamicBox("die", {0, 3, 0}, 0.2f, 1);
  die.setVelocity({0, -80, 0});
  run.frames(100);
  EXPECT_LT(die.position().y, -1.0f);
}

TEST_F(BodyTest, ATimeScaleOfZeroTakesNoStep) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 1);
  run.frames(1);
  // The step count is compared as well as the position, since a body could also stay put while
  // steps were still being taken.
  const std::int64_t steps = world().stepCount();
  const Vec3 at = body.position();
  Time::setTimeScale(0);
  run.frames(30);
  EXPECT_EQ(world().stepCount(), steps);
  EXPECT_EQ(body.position(), at);
}

TEST_F(BodyTest, AnInactiveBodyLeavesTheWorldAndComesBackWhereItsTransformIs) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 1);
  run.frames(1);
  EXPECT_EQ(world().bodyCount(), 1u);
  body.gameObject().setActive(false);
  run.frames(10);
  EXPECT_EQ(world().bodyCount(), 0u);
  // Moved while it is out of the world, so the body must take its pose from the transform when it
  // returns, not from where it left. By the check it has already begun to fall from 7.
  body.transform().setPosition({3, 7, 0});
  body.gameObject().setActive(true);
  run.frames(1);
  EXPECT_EQ(world().bodyCount(), 1u);
  EXPECT_NEAR(body.position().x, 3, 1e-5f);
  EXPECT_LT(body.position().y, 7.0f);
}

// The same throw on the same binary lands the same way, to the last bit.
TEST_F(BodyTest, TheSameThrowGivesTheSameResult) {
  // Both throws start from a reset engine and create the same objects in the same order, because
  // the solver's result can depend on that order. The frame time is set again after the reset to
  // keep one step per frame.
  auto throwOnce = [&] {
    Engine::get().reset();
    run.setFrameTime(Engine::kFixedStep);
    board();
    const struct {
      Vec3 at, size;
    } walls[] = {{{-5, 1, 0}, {0.2f, 2, 10}},
                 {{5, 1, 0}, {0.2f, 2, 10}},
                 {{0, 1, -5}, {10, 2, 0.2f}},
                 {{0, 1, 5}, {10, 2, 0.2f}}};
    for (const auto& w : walls) staticBox("wall", w.at, w.size);
    Rigidbody& die = dynamicBox("die", {0, 0.5f, 0}, 0.2f, 7);
    die.gameObject().getComponent<BoxCollider>()->setBounciness(0.7f);
    die.addForce({0, 1650, 0});
    die.addTorque({50, 50, 0});
    run.frames(200);
    return std::pair{die.position(), die.rotation()};
  };
  const auto first = throwOnce();
  const auto second = throwOnce();
  // Comparing bytes is stricter than comparing floats, where 0 and -0 count as equal.
  EXPECT_EQ(std::memcmp(&first.first, &second.first, sizeof(Vec3)), 0);
  EXPECT_EQ(std::memcmp(&first.second, &second.second, sizeof(Quat)), 0);
}

TEST_F(BodyTest, ResetEmptiesTheWorldAndRestoresTheSettings) {
  board();
  dynamicBox("die", {0, 1, 0}, 0.2f, 7);
  PhysicsSettings changed;
  changed.gravity = {0, -1, 0};
  changed.sleepTime = 2;
  changed.solverIterations = 3;
  Physics::setSettings(changed);
  run.frames(2);
  // Makes sure there is something to clear; with an empty world the zero counts after the reset
  // would prove nothing.
  ASSERT_GT(world().collisionObjectCount(), 0u);
  Engine::get().reset();
  EXPECT_EQ(world().collisionObjectCount(), 0u);
  EXPECT_EQ(world().bodyCount(), 0u);
  const PhysicsSettings defaults;
  EXPECT_EQ(Physics::settings().gravity, defaults.gravity);
  EXPECT_EQ(Physics::settings().sleepTime, defaults.sleepTime);
  EXPECT_EQ(Physics::settings().solverIterations, defaults.solverIterations);
}

TEST_F(BodyTest, GravityFromTheSettingsReachesBodiesAlreadyMade) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 3);
  body.setAngularDrag(0);
  run.frames(1);
  Physics::setGravity({0, 0, 2});
  const Vec3 before = body.velocity();
  run.frames(1);
  // One step adds 2 * 0.02 = 0.04 along z, while y must stay as it was: the new gravity replaces
  // the old one in the existing body and is not added to it.
  EXPECT_NEAR(body.velocity().z - before.z, 2 * kDt, 1e-5f);
  EXPECT_NEAR(body.velocity().y - before.y, 0, 1e-5f);
}

TEST_F(BodyTest, BadValuesAreLoggedAndChangeNothing) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 2);
  // Without gravity the velocity must stay exactly zero, so any trace of the refused force or
  // velocity shows in the exact comparison below.
  body.setUseGravity(false);
  auto& box = *body.gameObject().getComponent<BoxCollider>();
  log::LogCapture capture;
  body.setMass(0);
  body.setMass(-1);
  // NaN fails every ordered comparison, so a check written only as mass <= 0 would let it through.
  body.setMass(std::nanf(""));
  body.setDrag(-0.5f);
  body.addForce({std::nanf(""), 0, 0});
  body.setVelocity({INFINITY, 0, 0});
  box.setSize({-1, 1, 1});
  box.setBounciness(2);
  // Starts from the valid current settings, so only the two fields changed here can be refused,
  // and each must be named in the log.
  PhysicsSettings bad = Physics::settings();
  bad.sleepTime = -1;
  bad.solverIterations = 0;
  Physics::setSettings(bad);
  run.frames(1);
  EXPECT_EQ(body.mass(), 2);
  EXPECT_EQ(body.drag(), 0);
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(box.size(), Vec3(1));
  EXPECT_EQ(box.bounciness(), 0);
  EXPECT_EQ(Physics::settings().sleepTime, PhysicsSettings{}.sleepTime);
  EXPECT_EQ(Physics::settings().solverIterations, PhysicsSettings{}.solverIterations);
  // Zero, negative and NaN each log one line containing the word, so the count is three.
  EXPECT_EQ(capture.count("mass"), 3);
  EXPECT_TRUE(capture.contains("drag"));
  EXPECT_TRUE(capture.contains("force"));
  EXPECT_TRUE(capture.contains("velocity"));
  EXPECT_TRUE(capture.contains("size x"));
  EXPECT_TRUE(capture.contains("bounciness"));
  EXPECT_TRUE(capture.contains("sleepTime"));
  EXPECT_TRUE(capture.contains("solver iterations"));
}

}  // namespace
}  // namespace s3d
