// Pausing stops game time: the walk, the climb, the bite, the waits of the
// token and the banner, the computer's scheduled throw and the die; resuming
// goes on from where they stood. The camera keeps easing.
#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class PauseTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
  }
  void pauseFor(int frames) {
    controller().pausePlayToggleGame();
    ASSERT_EQ(Time::timeScale(), 0.0f);
    run.frames(frames);
    controller().pausePlayToggleGame();
    ASSERT_EQ(Time::timeScale(), 1.0f);
  }
  bool resumeImageShown() const { return GameObject::find("playBUtton")->getComponent<Image>()->enabled(); }
};

TEST_F(PauseTest, TheWalkStandsStillWithItsSoundAndGoesOnAfterwards) {
  PlayerMovement& t = token(1);
  controller().moveCharNow(4);  // side 1: 0 -> 4, then the ladder to 14
  run.seconds(2.0);             // one box walked
  const Vec3 at = t.bodyPosition();
  controller().pausePlayToggleGame();
  EXPECT_TRUE(resumeImageShown());
  EXPECT_TRUE(t.playSound->isPaused());
  const Vec3 cameraBefore = camera().transform().position();
  const double frozenAt = now();
  run.frames(120);
  EXPECT_EQ(t.bodyPosition(), at);
  EXPECT_EQ(now(), frozenAt);
  EXPECT_NE(camera().transform().position(), cameraBefore);  // still easing
  controller().pausePlayToggleGame();
  EXPECT_FALSE(resumeImageShown());
  EXPECT_FALSE(t.playSound->isPaused());
  ASSERT_TRUE(runUntil([&] { return !t.isMoving(); }, 20));
  EXPECT_EQ(t.currentBoxNumber, 14);
}

TEST_F(PauseTest, ThePauseControlPausesAndTheResumeImageResumes) {
  auto centre = [](const char* name) {
    return GameObject::find(name)->getComponent<RectTransform>()->screenRect().center();
  };
  ASSERT_TRUE(UiSystem::instance().clickAt(centre("pauseButton")));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(resumeImageShown());
  ASSERT_TRUE(UiSystem::instance().clickAt(centre("playBUtton")));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(resumeImageShown());
  EXPECT_FALSE(UiSystem::instance().clickAt(centre("playBUtton")));  // hidden: not a target
}

TEST_F(PauseTest, TheClimbAndTheBiteStandStill) {
  PlayerMovement& t = token(1);
  controller().moveCharNow(1);  // box 1's ladder
  ASSERT_TRUE(runUntil([&] { return t.moveOnLadder; }, 5));
  run.seconds(1.0);
  const Vec3 climbing = t.bodyPosition();
  pauseFor(90);
  EXPECT_EQ(t.bodyPosition(), climbing);
  ASSERT_TRUE(runUntil([&] { return !t.moveOnLadder; }, 10));
  EXPECT_EQ(t.currentBoxNumber, 38);

  PlayerMovement& other = token(2);
  const Vec3 p = boardModel::positionOf(15);
  other.debugXYMove(static_cast<int>(p.x), static_cast<int>(p.z), 15, -1);
  other.moveMySteps(2);  // to the snake on 17
  ASSERT_TRUE(runUntil([&] { return GameObject::find("snakeBiteEffect") != nullptr; }, 10));
  const double shownAt = now();
  pauseFor(120);
  EXPECT_NE(GameObject::find("snakeBiteEffect"), nullptr);
  ASSERT_TRUE(runUntil([&] { return GameObject::find("snakeBiteEffect") == nullptr; }, 5));
  EXPECT_NEAR(now() - shownAt, 1.0, 2 * kFrame);  // a second of game time, the pause aside
  EXPECT_EQ(other.currentBoxNumber, 7);
}

TEST_F(PauseTest, TheComputersThrowWaitsOneSecondOfGameTime) {
  controller().moveCharNow(2);
  ASSERT_TRUE(runUntil([&] { return turnLine() == "Wait for your turn"; }, 20));
  const double wait = now();
  run.seconds(0.5);
  pauseFor(300);
  EXPECT_TRUE(throwTimes.empty());
  ASSERT_TRUE(runUntil([&] { return !throwTimes.empty(); }, 3));
  EXPECT_NEAR(throwTimes[0] - wait, 1.0, 2 * kFrame);
}

TEST_F(PauseTest, ATapOnThePausedBoardThrowsNothingNowOrAfterTheResume) {
  auto centre = [](const char* name) {
    return GameObject::find(name)->getComponent<RectTransform>()->screenRect().center();
  };
  // The board, clear of the resume image and, while paused, of every
  // control on the pause menu (which lies over it).
  const Vec2 onBoard(420, 300);
  ASSERT_TRUE(runUntil([&] { return dieBody().isSleeping(); }, 5));
  const Vec3 resting = dieBody().position();
  ASSERT_TRUE(DieApplyFource::enableClickNow);
  ASSERT_TRUE(UiSystem::instance().clickAt(centre("pauseButton")));
  ASSERT_EQ(Time::timeScale(), 0.0f);
  tap(onBoard);
  run.frames(30);
  tap(onBoard);
  EXPECT_TRUE(throwTimes.empty());
  ASSERT_TRUE(UiSystem::instance().clickAt(centre("playBUtton")));
  ASSERT_EQ(Time::timeScale(), 1.0f);
  run.seconds(3);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(dieBody().position(), resting);
  // The tap was never taken: the player's throw is still to come.
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  tap(onBoard);
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(PauseTest, ABannerShownWhilePausedOpensTheTapForAfterTheResume) {
  // "No move" comes the next frame, paused or not; the pause refuses the
  // tap itself, so the banner still opens it for when the game goes on.
  DieApplyFource::enableClickNow = false;
  controller().pausePlayToggleGame();
  UserInfoText::myObj->startTextAnimation("No move", false);
  run.frames(2);
  EXPECT_EQ(bannerText(), "No move");
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  tap({420, 300});
  EXPECT_TRUE(throwTimes.empty());
  controller().pausePlayToggleGame();
  tap({420, 300});
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(PauseTest, TheBannerWaitAndTheDieStandStill) {
  DieApplyFource::enableClickNow = false;
  UserInfoText::myObj->startTextAnimation("It's Your Turn", true);
  run.seconds(1.0);
  pauseFor(200);
  EXPECT_EQ(bannerText(), "");
  run.seconds(0.3 + 2 * kFrame);
  EXPECT_EQ(bannerText(), "It's Your Turn");

  tap();
  ASSERT_EQ(throwTimes.size(), 1u);
  run.seconds(0.3);
  controller().pausePlayToggleGame();
  const Vec3 flying = dieBody().position();
  run.frames(100);
  EXPECT_EQ(dieBody().position(), flying);
  EXPECT_TRUE(values.empty());
  controller().pausePlayToggleGame();
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
}

}  // namespace
}  // namespace s3d::testing
