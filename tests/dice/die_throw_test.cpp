// Throwing the die on the board: the tap and its gate, the ray to the
// board, the computer's scheduled throw, and the push and spin the throw
// gives (measured from the body's motion after one physics step).
#include "board/MainGameObject.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"
#include "scenes/BoardLayout.h"
#include "support/BoardFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace s3d::testing {
namespace {

constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class DieThrowTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
  }
};

TEST_F(DieThrowTest, ATapOnTheBoardThrowsWithItsSoundAndClosesTheGate) {
  tap();
  EXPECT_EQ(throwTimes.size(), 1u);
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  EXPECT_EQ(AudioSystem::instance().timesStarted("die", "dieThrow"), 1);
  EXPECT_TRUE(reading().isWatching());
  EXPECT_TRUE(reading().isInvoking("checkForDiceStuck"));
}

TEST_F(DieThrowTest, ADoubleTapThrowsOnce) {
  tap();
  tap();
  run.seconds(0.2);
  tap();
  EXPECT_EQ(throwTimes.size(), 1u);
  ASSERT_TRUE(runUntil([&] { return !values.empty(); }, 10));
  run.seconds(3);
  EXPECT_EQ(values.size(), 1u);
}

TEST_F(DieThrowTest, ATapWhoseFirstBoardLayerHitIsNotTheBoardThrowsNothing) {
  // Something else on the board's layer, between the camera and the board.
  GameObject& decal = createObject("boardDecal");
  decal.setLayer(Layers::nameToLayer("BoardLayer"));
  decal.transform().setPosition({5.5f, 0.5f, 5.5f});
  decal.addComponent<BoxCollider>(Vec3(2, 0.05f, 2));
  run.frames(1);
  tap();  // the middle of the screen: the decal
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  tap({5, 5});  // a corner, beyond the board and the ray's reach
  EXPECT_TRUE(throwTimes.empty());
  tap({420, 200});  // the board, clear of the decal
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(DieThrowTest, APressOnAControlOverTheBoardDoesNotThrow) {
  controller().pausePlayToggleGame();
  controller().pausePlayToggleGame();  // the resume image is hidden again
  GameObject& resume = *GameObject::find("playBUtton");
  const Vec2 onResume = resume.getComponent<RectTransform>()->screenRect().center();
  controller().pausePlayToggleGame();  // paused: the resume image lies over the board
  tap(onResume);
  EXPECT_EQ(Time::timeScale(), 1.0f);  // the press resumed the game
  run.seconds(1);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_TRUE(DieApplyFource::enableClickNow);
}

TEST_F(DieThrowTest, ATapOnTheDieOrATokenReachesTheBoardBehindIt) {
  ASSERT_TRUE(runUntil([&] { return dieBody().isSleeping(); }, 5));
  Camera* cam = Camera::main();
  const Vec3 onDie = cam->worldToScreenPoint(dieBody().position());
  tap({onDie.x, onDie.y});
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(DieThrowTest, AClosedGateIgnoresTapsButNotTheComputersThrow) {
  DieApplyFource::enableClickNow = false;
  tap();
  EXPECT_TRUE(throwTimes.empty());
  const double t0 = now();
  thrower().ThrowSysDie(1);
  ASSERT_TRUE(runUntil([&] { return !throwTimes.empty(); }, 3));
  EXPECT_NEAR(throwTimes[0] - t0, 1.0, 2 * kFrame);
}

// The die alone in the air, with no gravity or drag: one physics step
// after a throw its motion shows exactly what the throw gave it.
class ThrowForceTest : public BoardTest {};

TEST_F(ThrowForceTest, TheForceIsAnIntegerFrom1500To1799AndTheSpinOneOfTwoAxes) {
  loadBoard();
  const scenes::board::DieSettings settings = scenes::board::boardDie();
  Rigidbody& body = dieBody();
  body.setUseGravity(false);
  body.setDrag(0);
  body.setAngularDrag(0);
  // A cube's inertia about any axis through its centre.
  const float inertia = settings.mass * settings.size * settings.size / 6.0f;
  std::set<int> forces;
  int aboutXY = 0, aboutYZ = 0;
  Random::seed(5);
  for (int i = 0; i < 200; ++i) {
    body.setPosition({5.5f, 5, 5.5f});
    body.setVelocity({0, 0, 0});
    body.setAngularVelocity({0, 0, 0});
    thrower().throwDieNow();
    Engine::get().frame(Engine::kFixedStep);  // exactly one fixed step
    const float force = body.velocity().y * settings.mass / Engine::kFixedStep;
    const int rounded = static_cast<int>(std::lround(force));
    ASSERT_NEAR(force, static_cast<float>(rounded), 0.1f);
    ASSERT_EQ(body.velocity().x, 0.0f);
    forces.insert(rounded);
    // Continuous force: the spin grows by torque x step / inertia.
    const Vec3 torque = body.angularVelocity() * inertia / Engine::kFixedStep;
    const float t = 5 * settings.torqueAmount;
    if (std::abs(torque.z) < 1e-2f * t) {
      ++aboutXY;
      ASSERT_NEAR(torque.x, t, 0.01f * t);
      ASSERT_NEAR(torque.y, t, 0.01f * t);
    } else {
      ++aboutYZ;
      ASSERT_NEAR(torque.x, 0, 0.01f * t);
      ASSERT_NEAR(torque.y, t, 0.01f * t);
      ASSERT_NEAR(torque.z, t, 0.01f * t);
    }
  }
  EXPECT_GE(*forces.begin(), DieApplyFource::kMinForce);
  EXPECT_LE(*forces.rbegin(), DieApplyFource::kMaxForce - 1);
  EXPECT_LT(*forces.begin(), 1530);
  EXPECT_GT(*forces.rbegin(), 1770);
  EXPECT_GT(aboutXY, 70);
  EXPECT_GT(aboutYZ, 70);
}

}  // namespace
}  // namespace s3d::testing
