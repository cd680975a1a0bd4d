// The board camera's easing and the turn banner's timings.
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "engine/log/LogCapture.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace s3d::testing {
namespace {

// One frame at 60 per second and a microsecond more, so that taking it off a wait stops just over
// a frame short of the end.
constexpr double kFrame = 1.0 / 60.0 + 1e-6;

// Each axis is held to the tolerance on its own, not the distance between the points.
void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class CameraTest : public EngineTest {
 protected:
  // The pose is set before the script is added, so the script takes it as its resting place. The
  // frame run here lets it start before a test gives it a new goal.
  MoveCamera& makeCamera(Vec3 position, Vec3 angles) {
    GameObject& camera = createObject("Main Camera");
    camera.transform().setPosition(position);
    camera.transform().setEulerAngles(angles);
    auto& script = camera.addComponent<MoveCamera>();
    run.frames(1);
    return script;
  }
};

TEST_F(CameraTest, FollowingAimsCloseBehindTheTokenTiltedDown) {
  MoveCamera& cam = makeCamera({5.5f, 13, 5.5f}, {90, 0, 0});
  cam.followCharaterPos({4, 0.5f, 7});
  // The goal is 2 behind the token along z, from 7 to 5, and at a height of 2. The token's own
  // height of 0.5 is not added: a token at height 0 gives the same goal.
  EXPECT_EQ(cam.positionGoal(), Vec3(4, 2, 5));
  EXPECT_EQ(cam.rotationGoal(), Vec3(45, 0, 0));
}

TEST_F(CameraTest, EachFrameCoversAnEighthOfTheRemainingWay) {
  MoveCamera& cam = makeCamera({5.5f, 13, 5.5f}, {90, 0, 0});
  run.frames(3);
  expectNear(cam.transform().position(), {5.5f, 13, 5.5f});  // at rest at its goals
  cam.followCharaterPos({4, 0, 7});
  run.frames(1);
  const Vec3 start(5.5f, 13, 5.5f);
  // The way left is (-1.5, -11, -0.5), so one frame moves the camera to (5.3125, 11.625, 5.4375).
  // The tilt goes from 90 to 84.375 in the same step.
  expectNear(cam.transform().position(), start + (Vec3(4, 2, 5) - start) * 0.125f);
  EXPECT_NEAR(cam.transform().eulerAngles().x, 90 + (45 - 90) * 0.125f, 1e-3f);
}

TEST_F(CameraTest, GoingBackLooksStraightDownWhateverTheStartingAngles) {
  MoveCamera& cam = makeCamera({2, 9, 3}, {60, 0, 0});
  cam.followCharaterPos({4, 0, 7});
  run.frames(20);
  cam.moveCamToOldPos();
  run.frames(200);
  expectNear(cam.transform().position(), {2, 9, 3}, 1e-3f);
  // The position returns to where the camera began, but the angles do not: it started at 60 and
  // ends at 90. After 200 frames, each leaving seven eighths of the way, what remains is far below
  // the tolerances.
  expectNear(cam.transform().eulerAngles(), {90, 0, 0}, 0.05f);
}

TEST_F(CameraTest, TheEasingGoesOnWhileTheGameIsPaused) {
  MoveCamera& cam = makeCamera({5.5f, 13, 5.5f}, {90, 0, 0});
  cam.followCharaterPos({4, 0, 7});
  // The easing counts frames and not scaled time, so a time scale of 0 must not hold it. Five
  // steps cover nearly half of about 11 units, well over the 1 asked for.
  Time::setTimeScale(0);
  const Vec3 before = cam.transform().position();
  run.frames(5);
  EXPECT_GT(glm::length(cam.transform().position() - before), 1.0f);
}

TEST_F(CameraTest, ACameraAtRestEasesAgainWhenAGoalOrItsPoseChanges) {
  // At rest a step of the easing rounds to nothing and the camera stands;
  // each of these must set it going again, exactly one eighth of the way.
  struct Case {
    const char* what;
    std::function<void(MoveCamera&)> change;
  };
  const std::vector<Case> cases{
      {"a token to follow", [](MoveCamera& cam) { cam.followCharaterPos({4, 0, 7}); }},
      {"the pose moved from outside", [](MoveCamera& cam) { cam.transform().setPosition({1, 20, 1}); }},
      {"the angles turned from outside", [](MoveCamera& cam) { cam.transform().setEulerAngles({30, 10, 0}); }},
      {"going back after a follow",
       [this](MoveCamera& cam) {
         // The return has to start from a camera at rest by the token, so the follow is given 300
         // frames to settle first.
         cam.followCharaterPos({4, 0, 7});
         run.frames(300);
         cam.moveCamToOldPos();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case needs a camera of its own, without the goals or pose left by the case before.
    Engine::get().reset();
    MoveCamera& cam = makeCamera({5.5f, 13, 5.5f}, {90, 0, 0});
    run.frames(400);  // long at rest
    c.change(cam);
    // Read after the change, because two of the cases alter the pose itself. For the camera put at
    // (1, 20, 1), the next height is 20 - 7/8 = 19.125, on the way back to 13.
    const Vec3 position = cam.transform().position();
    const Vec3 angles = cam.transform().eulerAngles();
    const Vec3 goal = cam.positionGoal();
    run.frames(1);
    expectNear(cam.transform().position(), position + (goal - position) * 0.125f);
    EXPECT_NEAR(cam.transform().eulerAngles().x, angles.x + (cam.rotationGoal().x - angles.x) * 0.125f, 1e-3f);
  }
}

class BannerTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
    // The flag is static and loading the board may leave it set. Closing it here means that a
    // later true can be put down to the banner.
    DieApplyFource::enableClickNow = false;
  }
  Animator& animator() const { return *GameObject::find("turnBanner")->getComponent<Animator>(); }
};

TEST_F(BannerTest, WithTheWaitTheTextAppearsAfter13SecondsAndOpensTheTap) {
  UserInfoText::myObj->startTextAnimation("It's Your Turn", true);
  // Stops just before the 1.3 seconds are up: text, tap and animation flag must all still be off,
  // and the two frames below must bring all three.
  run.seconds(1.3 - kFrame);
  EXPECT_EQ(bannerText(), "");
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  EXPECT_FALSE(animator().getBool("setToPlayText"));
  run.frames(2);
  EXPECT_EQ(bannerText(), "It's Your Turn");
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  EXPECT_TRUE(animator().getBool("setToPlayText"));
  EXPECT_EQ(animator().currentStateName(), "tstAnim");
  // Up for the clip's length, then cleared.
  const float shown = UserInfoText::myObj->tst.length;
  // Three frames short of the clip's length the text must still stand, and the next three must
  // clear it. Changing one of these numbers means changing the other.
  run.seconds(shown - 3 * kFrame);
  EXPECT_EQ(bannerText(), "It's Your Turn");
  run.frames(3);
  EXPECT_EQ(bannerText(), "");
  EXPECT_FALSE(animator().getBool("setToPlayText"));
}

TEST_F(BannerTest, WithoutTheWaitTheTextAppearsTheNextFrame) {
  UserInfoText::myObj->startTextAnimation("No move", false);
  // Even without the wait the text is not set within the call itself, so callers cannot read it
  // back until a frame has run.
  EXPECT_EQ(bannerText(), "");
  run.frames(1);
  EXPECT_EQ(bannerText(), "No move");
  EXPECT_TRUE(DieApplyFource::enableClickNow);
}

TEST_F(BannerTest, ItShowsItsTextButLeavesTheTapClosedWhileAThrowOrAWalkIsUnderWay) {
  // A throw being read: the player's tap has been taken for this turn.
  DieApplyFource::enableClickNow = true;
  // The tap starts the throw, and throwTimes confirms that exactly one was taken. From here the
  // tap is closed, and a banner must not reopen it before the turn is over.
  tap();
  ASSERT_EQ(throwTimes.size(), 1u);
  UserInfoText::myObj->startTextAnimation("It's Your Turn", false);
  run.frames(1);
  EXPECT_EQ(bannerText(), "It's Your Turn");
  EXPECT_FALSE(DieApplyFource::enableClickNow);

  // Its token walking.
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  // A reported value does not mean the token has set off yet, so the test waits for the walk
  // itself before it starts the next banner.
  ASSERT_TRUE(runUntil([&] { return token(1).isWalking(); }, 3));
  UserInfoText::myObj->startTextAnimation("It's Your Turn", false);
  run.frames(1);
  EXPECT_FALSE(DieApplyFource::enableClickNow);

  // The computer's turn, its throw scheduled.
  ASSERT_TRUE(runUntil([&] { return turnLine() == "Wait for your turn"; }, 20));
  UserInfoText::myObj->startTextAnimation("No move", false);
  run.frames(1);
  EXPECT_EQ(bannerText(), "No move");
  // The same call opened the tap in the test without a wait. What differs is the state of the
  // turn, so the banner has to look at that before it opens the tap.
  EXPECT_FALSE(DieApplyFource::enableClickNow);
}

// Runs are independent and share one label. Starting a second does not cancel the first, whose end
// blanks the label even though the text there is no longer its own.
TEST_F(BannerTest, AnEarlierRunClearsTheLabelWhileALaterOneShows) {
  UserInfoText::myObj->startTextAnimation("first", false);
  run.seconds(1.0);
  UserInfoText::myObj->startTextAnimation("second", false);
  run.frames(1);
  EXPECT_EQ(bannerText(), "second");
  run.seconds(0.6);  // the first run's clip is over
  EXPECT_EQ(bannerText(), "");
}

TEST_F(BannerTest, AWrongArgumentListIsLoggedAndShowsNothing) {
  log::LogCapture capture;
  // One number is passed where a text and a flag are needed. The routine still counts as started,
  // since its arguments are looked at only once it runs, and the fault shows in the log and not in
  // the return value.
  EXPECT_TRUE(UserInfoText::myObj->startRoutine("startTextAnim", {makeValue(3)}));
  // Longer than the 1.3 second wait, so a tap opened late would be noticed as well.
  run.seconds(2);
  EXPECT_TRUE(capture.contains("startTextAnim needs a text and a wait flag"));
  EXPECT_FALSE(DieApplyFource::enableClickNow);
}

}  // namespace
}  // namespace s3d::testing
