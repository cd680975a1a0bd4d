// The token's motion on game time: the wait before the walk, one box per
// second, the climb, the snake bite, the rest and the hand-back.
#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/LogCapture.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

// A frame and a bit: the timings are checked against 60 frames a second.
constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class TokenMotionTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
  }
  int started(const PlayerMovement& t, const char* clip) const {
    return AudioSystem::instance().timesStarted(t.gameObject().name(), clip);
  }
  void place(PlayerMovement& t, int box) {
    const Vec3 p = boardModel::positionOf(box);
    t.debugXYMove(static_cast<int>(p.x), static_cast<int>(p.z), box, -1);
  }
};

TEST_F(TokenMotionTest, WaitsOneSecondThenWalksOneBoxPerSecondThenRestsTwoSeconds) {
  PlayerMovement& t = token(1);
  const double t0 = now();
  t.moveMySteps(3);
  EXPECT_EQ(camera().rotationGoal(), Vec3(45, 0, 0));  // the camera follows at once
  run.seconds(1.0 - 2 * kFrame);
  EXPECT_FALSE(t.startXMoveNow);
  EXPECT_EQ(t.bodyPosition().x, 0.0f);
  run.seconds(3 * kFrame);
  EXPECT_TRUE(t.startXMoveNow);
  EXPECT_EQ(started(t, "tokenWalk"), 1);
  EXPECT_EQ(t.myAnimCtr->currentStateName(), "Walking");
  run.seconds(t0 + 2.0 - now());
  EXPECT_NEAR(t.bodyPosition().x, 1.0f, 2 * kFrame);
  ASSERT_TRUE(runUntil([&] { return t.bodyPosition().x == 3.0f; }, 5));
  EXPECT_NEAR(now() - t0, 4.0, 2 * kFrame);
  EXPECT_FALSE(t.startXMoveNow);
  EXPECT_EQ(started(t, "tokenSettle"), 1);
  EXPECT_EQ(t.myAnimCtr->nextStateName(), "Closing");
  // Two seconds at rest, then the camera goes back and the turn is handed on.
  run.seconds(2.0 - 2 * kFrame);
  EXPECT_TRUE(t.isMoving());
  EXPECT_EQ(camera().rotationGoal(), Vec3(45, 0, 0));
  run.seconds(3 * kFrame);
  EXPECT_FALSE(t.isMoving());
  EXPECT_EQ(camera().rotationGoal(), Vec3(90, 0, 0));
  EXPECT_EQ(camera().positionGoal(), camera().overviewPosition());
}

// The walk clip is shorter than a three-box walk: it must keep sounding until
// the token stops, then fall silent.
TEST_F(TokenMotionTest, TheWalkSoundLastsTheWholeWalkAndStopsAtRest) {
  PlayerMovement& t = token(1);
  auto walking = [&] {
    for (const AudioSource::Voice& v : t.playSound->voices())
      if (v.clip.name == "tokenWalk") return true;
    return false;
  };
  ASSERT_LT(t.walkSound.length, 3.0f);
  t.moveMySteps(3);
  run.seconds(1.0 + 2 * kFrame);
  ASSERT_TRUE(t.startXMoveNow);
  for (int second = 0; second < 3 && t.startXMoveNow; ++second) {
    EXPECT_TRUE(walking()) << "silent " << second << " s into the walk";
    run.seconds(0.9);
  }
  ASSERT_TRUE(runUntil([&] { return !t.startXMoveNow; }, 5));
  EXPECT_FALSE(walking());
  EXPECT_EQ(started(t, "tokenWalk"), 1);
  run.seconds(3.0);
  EXPECT_FALSE(walking());
}

TEST_F(TokenMotionTest, ALadderFromBoxOneLiftsTheTokenToBox38) {
  PlayerMovement& t = token(1);
  const double t0 = now();
  t.moveMySteps(1);
  ASSERT_TRUE(runUntil([&] { return t.moveOnLadder; }, 5));
  EXPECT_NEAR(now() - t0, 2.0, 2 * kFrame);
  EXPECT_EQ(t.ladderToPosObj->name(), "ladder1_38");
  // Straight to the marker at (3, 4) at one unit per second.
  ASSERT_TRUE(runUntil([&] { return !t.moveOnLadder; }, 10));
  EXPECT_NEAR(now() - t0, 2.0 + std::sqrt(13.0), 2 * kFrame);
  EXPECT_EQ(t.bodyPosition(), Vec3(3, 0, 4));
  EXPECT_EQ(t.currentBoxNumber, 38);
  EXPECT_EQ(t.rowCount, 4);
  EXPECT_EQ(t.nextCutOff, 40);
  EXPECT_NEAR(t.transform().eulerAngles().y, 270.0f, 1e-3f);
}

TEST_F(TokenMotionTest, ASnakeOnBox17BitesSinksAndDropsTheTokenOnBox7) {
  PlayerMovement& t = token(1);
  place(t, 15);
  t.moveMySteps(2);  // 15 -> 17, the snake's head
  ASSERT_TRUE(runUntil([&] { return started(t, "snakeBite") == 1; }, 10));
  const double bite = now();
  EXPECT_EQ(GameObject::find("snakeBiteEffect"), nullptr);
  run.seconds(0.5 - 2 * kFrame);
  EXPECT_EQ(GameObject::find("snakeBiteEffect"), nullptr);
  run.seconds(3 * kFrame);
  EXPECT_NE(GameObject::find("snakeBiteEffect"), nullptr);
  EXPECT_EQ(t.bodyPosition(), Vec3(4, -2, 2));
  run.seconds(bite + 1.5 - now() + 2 * kFrame);
  EXPECT_EQ(GameObject::find("snakeBiteEffect"), nullptr);
  EXPECT_EQ(t.bodyPosition(), Vec3(7, 0, 1));
  EXPECT_EQ(t.currentBoxNumber, 7);
  EXPECT_NEAR(t.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TokenMotionTest, ARefusedMoveStillClosesAndHandsOnAfterTwoSeconds) {
  PlayerMovement& t = token(1);
  place(t, 97);
  log::LogCapture capture;
  t.moveMySteps(5);
  EXPECT_TRUE(capture.contains("stopPlayerMovement--Closing"));
  EXPECT_EQ(started(t, "tokenSettle"), 1);
  EXPECT_EQ(t.myAnimCtr->nextStateName(), "Closing");
  run.seconds(2.0 + 2 * kFrame);
  EXPECT_FALSE(t.isMoving());
  EXPECT_EQ(t.currentBoxNumber, 97);
  EXPECT_EQ(started(t, "tokenWalk"), 0);
}

TEST_F(TokenMotionTest, ReachingBox100EndsTheGameAndLeavesTheCameraOnTheToken) {
  PlayerMovement& t = token(1);
  place(t, 96);
  controller().moveCharNow(4);
  ASSERT_TRUE(runUntil([&] { return !winners.empty(); }, 15));
  EXPECT_EQ(winners, std::vector<int>{1});
  EXPECT_EQ(t.currentBoxNumber, 100);
  EXPECT_EQ(camera().rotationGoal(), Vec3(45, 0, 0));
  run.seconds(10);
  EXPECT_EQ(winners.size(), 1u);
  EXPECT_TRUE(throwTimes.empty());  // no further turn is announced
}

TEST_F(TokenMotionTest, AMarkerMissingFromTheSceneCountsAsAnEmptyBox) {
  PlayerMovement& t = token(1);
  destroy(*GameObject::find("ladder4_14"));
  run.frames(1);
  log::LogCapture capture;
  t.moveMySteps(4);
  ASSERT_TRUE(runUntil([&] { return !t.isMoving(); }, 10));
  EXPECT_EQ(t.currentBoxNumber, 4);
  EXPECT_TRUE(capture.contains("no marker \"ladder4_14\""));
}

TEST_F(TokenMotionTest, AMoveThatArrivesBeforeTheLastOneEndedWaitsForIt) {
  // Two values can reach one token close together (a tap made while the
  // banner shows "No move", then the turn's own banner): the second must
  // start from where the first ends, or the plan is computed from a point
  // in the middle of a walk.
  PlayerMovement& t = token(1);
  log::LogCapture capture;
  t.moveMySteps(2);
  run.seconds(1.5);
  t.moveMySteps(3);
  EXPECT_TRUE(capture.contains("arrived before the last move ended"));
  EXPECT_EQ(t.toBeMoveBoxNumber, 2);
  ASSERT_TRUE(runUntil([&] { return t.currentBoxNumber == 5; }, 20));
  ASSERT_TRUE(runUntil([&] { return !t.isMoving(); }, 20));
  EXPECT_EQ(t.bodyPosition(), Vec3(5, 0, 1));
}

TEST_F(TokenMotionTest, VolumeAndPauseReachTheTokensSource) {
  PlayerMovement& t = token(2);
  t.setVolume(0.0f);
  EXPECT_EQ(t.playSound->volume(), 0.0f);
  t.moveMySteps(2);
  run.seconds(1.1);
  t.pauseVolume(true);
  EXPECT_TRUE(t.playSound->isPaused());
  t.pauseVolume(false);
  EXPECT_FALSE(t.playSound->isPaused());
}

}  // namespace
}  // namespace s3d::testing
