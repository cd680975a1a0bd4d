// The development scripts' own rules: the animation buttons, the horse's
// clip panel, the jump, the die-orientation test, the hit filter and the
// grid snake.
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "engine/ui/GuiPass.h"
#include "engine/ui/RecordingGui.h"
#include "engine/ui/UiSystem.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/DemoScriptScenes.h"
#include "scenes/SceneTable.h"
#include "screens/demo/Buttons.h"
#include "screens/demo/CharMovement.h"
#include "screens/demo/DiceTest.h"
#include "screens/demo/IgnoreUiRaycastWhenInactive.h"
#include "screens/demo/Snake.h"
#include "screens/demo/buttonControl_script.h"
#include "support/EngineTest.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

// Gives the tests a loaded scene with its scripts started, typed access to a script by object
// name, and the captured log. Scenes are registered in SetUp because load() finds them by name.
class DemoScriptsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scenes::registerAll();
  }
  void load(const char* scene) {
    ASSERT_TRUE(SceneManager::loadScene(scene));
    run.frames(2);
  }
  // Neither lookup is checked for null, so the object must exist in the loaded scene and carry a
  // T.
  template <class T>
  T& script(const char* object) const {
    return *GameObject::find(object)->getComponent<T>();
  }
  log::LogCapture logs;
};

TEST_F(DemoScriptsTest, IdleAfterRunAndDanceLeavesOnlyIdleOn) {
  load(scenes::kAnimationButtonsScene);
  auto& panel = script<buttonControl_script>("character");
  Animator& a = *panel.animator();
  panel.Run();
  panel.Dance();
  EXPECT_TRUE(a.getBool("isRun"));
  EXPECT_TRUE(a.getBool("dancing"));
  EXPECT_FALSE(a.getBool("isIdle"));
  panel.CrippledWalk();
  EXPECT_TRUE(a.getBool("crippled"));
  panel.Idle();
  EXPECT_TRUE(a.getBool("isIdle"));
  EXPECT_FALSE(a.getBool("isRun"));
  EXPECT_FALSE(a.getBool("dancing"));
  EXPECT_FALSE(a.getBool("crippled"));
  panel.Run();
  panel.Run();  // a second press turns running off again
  EXPECT_FALSE(a.getBool("isRun"));
  // Turning running off does not bring idle back, so both flags end up false.
  EXPECT_FALSE(a.getBool("isIdle"));
}

TEST_F(DemoScriptsTest, TheHorsePanelCrossFadesToTheClipOfTheButton) {
  RecordingGui gui;
  GuiPass::setGui(&gui);
  load(scenes::kHorseAnimationScene);
  Animation& clips = *GameObject::find("Horse")->getComponent<Animation>();
  // Set before the frame runs, so the button pass of that frame reports the press.
  gui.clickNext("walk");
  run.frames(1);
  EXPECT_EQ(clips.playingClip(), "walk");
  EXPECT_EQ(clips.fadingFrom(), "ideal");
  // One row in the style "box" with the five buttons in their order.
  std::vector<std::string> laidOut;
  for (const auto& call : gui.lastPass()) {
    if (call.kind == RecordingGui::Call::Kind::Button) laidOut.push_back(call.text);
  }
  EXPECT_EQ(laidOut, (std::vector<std::string>{"ideal", "headShake", "close", "walk", "open"}));
  ASSERT_FALSE(gui.lastPass().empty());
  EXPECT_EQ(gui.lastPass().front().text, "box");
  GuiPass::setGui(nullptr);
}

TEST_F(DemoScriptsTest, AJumpNeedsTheGroundAndStillness) {
  load(scenes::kJumpTestScene);
  auto& jumper = script<CharMovement>("jumper");
  ASSERT_TRUE(jumper.rb);
  // Let it settle on the ground.
  ASSERT_TRUE(run.until([&] { return jumper.grounded && jumper.rb->velocity().y == 0.0f; }, 600));
  jumper.Jump();
  run.frames(12);
  const float rising = jumper.rb->velocity().y;
  ASSERT_GT(rising, 0.0f);
  EXPECT_FALSE(jumper.grounded) << "off the ground";

  // In the air a second jump does nothing, whatever the probe says.
  jumper.grounded = true;
  // With grounded forced on, only the upward speed is left to refuse the jump. No frame runs in
  // between, so the speed can be compared exactly.
  jumper.Jump();
  EXPECT_EQ(jumper.rb->velocity().y, rising);
}

TEST_F(DemoScriptsTest, TheSpaceKeyJumpsOnlyWhileIdle) {
  load(scenes::kJumpTestScene);
  auto& jumper = script<CharMovement>("jumper");
  ASSERT_TRUE(run.until([&] { return jumper.grounded && jumper.rb->velocity().y == 0.0f; }, 600));
  Animator& a = *GameObject::find("jumper")->getComponent<Animator>();
  a.setBool("isIdle", false);
  InputQueue::keyDown(Key::Space);
  run.frames(2);
  EXPECT_EQ(jumper.rb->velocity().y, 0.0f);
  // Released first, so that the next keyDown is a fresh press and not a key still held.
  InputQueue::keyUp(Key::Space);
  run.frames(1);
  a.setBool("isIdle", true);
  InputQueue::keyDown(Key::Space);
  run.frames(2);
  EXPECT_GT(jumper.rb->velocity().y, 0.0f);
}

TEST_F(DemoScriptsTest, TheDieTestKeepsTheDiesHeading) {
  load(scenes::kDieOrientationScene);
  Transform& die = GameObject::find("die")->transform();
  // The heading is the y angle, 123; the turn may replace the tilt of 10 and 20 but has to leave
  // that alone.
  die.setEulerAngles({10, 123, 20});
  script<DiceTest>("turn_90_0").OnBtnClick();
  EXPECT_NEAR(die.eulerAngles().y, 123.0f, 1e-3f);
  EXPECT_NEAR(die.eulerAngles().z, 0.0f, 1e-3f);
  // The button is looked up by operation, so it may be another one than turn_90_0; only the
  // heading is checked after it.
  ASSERT_TRUE(UiSystem::instance().clickAt(UiSystem::aimPoint(*UiSystem::instance().findButton("OnBtnClick"))));
  EXPECT_NEAR(die.eulerAngles().y, 123.0f, 1e-3f);
}

TEST_F(DemoScriptsTest, TheHitFilterFollowsTheElementsActiveState) {
  GameObject& parent = createObject("parent");
  GameObject& element = createObject("element", &parent.transform());
  auto& filter = element.addComponent<IgnoreUiRaycastWhenInactive>();
  EXPECT_TRUE(filter.IsRaycastLocationValid({0, 0}, nullptr));
  // Only the parent is switched off and the element's own flag is untouched, so the filter has to
  // go by the state of the whole hierarchy.
  parent.setActive(false);
  EXPECT_FALSE(filter.IsRaycastLocationValid({0, 0}, nullptr));
}

TEST_F(DemoScriptsTest, AHiddenCoverLetsClicksThroughToTheButtonBelow) {
  load(scenes::kUiHitFilterScene);
  UiSystem& ui = UiSystem::instance();
  const Vec2 middle = UiSystem::aimPoint(*GameObject::find("lowerButton")->getComponent<Button>());
  // The cover lies over the lower button, so the click at that button's middle is counted by the
  // cover.
  ASSERT_TRUE(ui.clickAt(middle));
  EXPECT_EQ(GameObject::find("coverCount")->getComponent<Text>()->text(), "1 the cover button");
  script<Button>("toggleCoverButton").click();
  ASSERT_TRUE(ui.clickAt(middle));
  EXPECT_EQ(GameObject::find("underCount")->getComponent<Text>()->text(), "1 the lower button");
}

class SnakeTest : public DemoScriptsTest {
 protected:
  void SetUp() override {
    DemoScriptsTest::SetUp();
    run.setFrameTime(0.1f);
    load(scenes::kGridSnakeScene);
  }
  Snake& snake() const { return script<Snake>("Snake"); }
};

TEST_F(SnakeTest, ItStepsOnlyWhenMoreThanAQuarterSecondHasPassedAndAtMostOncePerFrame) {
  const int startX = snake().headX();
  // Frames of 0.1 s: a step every third frame (0.3 s > 0.25 s).
  std::vector<int> xs;
  // Nine frames hold three steps wherever the count stood after loading, since a step comes every
  // third frame.
  for (int i = 0; i < 9; ++i) {
    run.frames(1);
    xs.push_back(snake().headX());
  }
  int steps = 0;
  int last = startX;
  for (int x : xs) {
    EXPECT_LE(x - last, 1) << "at most one step a frame";
    // Heading right, each difference is 0 or 1, so the sum is the number of steps.
    steps += x - last;
    last = x;
  }
  EXPECT_EQ(steps, 3);

  // One long frame still makes one step.
  run.setFrameTime(2.0f);
  const int before = snake().headX();
  run.frames(1);
  EXPECT_EQ(snake().headX(), before + 1);
}

TEST_F(SnakeTest, ACubeMarksEachCellLeftAndGoesWhenItsCountRunsOut) {
  // Food on the first cell: the snake is two long from then on.
  snake().placeFood(1, 4);
  // Waits for headX to change, so it counts horizontal steps only. Ten frames are 1 s, well over
  // the three a step takes.
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const int x = snake().headX();
      ASSERT_TRUE(run.until([&] { return snake().headX() != x; }, 10));
    }
  };
  // The snake starts with a score of 1 and eats at (1, 4), making 2. After the next step the cell
  // it left is down to 1 and the head's cell holds 2; one more step takes (1, 4) to 0 and its cube
  // goes.
  steps(2);  // onto the food, then one more
  EXPECT_EQ(snake().score(), 2);
  EXPECT_NE(GameObject::find(Snake::cellName(1, 4)), nullptr);
  EXPECT_EQ(snake().cells()[1][4], 1);
  EXPECT_EQ(snake().cells()[2][4], 2);
  steps(1);
  EXPECT_EQ(GameObject::find(Snake::cellName(1, 4)), nullptr) << "its count ran out";
  EXPECT_NE(GameObject::find(Snake::cellName(2, 4)), nullptr);
  EXPECT_TRUE(logs.contains("dest...1_4--14"));
}

TEST_F(SnakeTest, FoodGrowsTheSnake) {
  snake().placeFood(snake().headX() + 1, 4);
  // Four frames of 0.1 s include at least one step, which lands on the food straight ahead.
  run.seconds(0.4);
  EXPECT_EQ(snake().score(), 2);
}

TEST_F(SnakeTest, TheKeysTurnItAndTheLastKeyOfAFrameWins) {
  InputQueue::keyDown(Key::W);
  InputQueue::keyDown(Key::D);
  run.frames(1);
  // The snake already heads right, so this shows that the turn from W did not last past D.
  EXPECT_EQ(snake().heading(), Vec3(1, 0, 0));
  InputQueue::keyUp(Key::W);
  InputQueue::keyUp(Key::D);
  InputQueue::keyDown(Key::S);
  run.frames(1);
  EXPECT_EQ(snake().heading(), Vec3(0, -1, 0));
  EXPECT_TRUE(logs.contains("Mouse Down"));
}

TEST_F(SnakeTest, LeavingTheGridIsGameOverOnEveryStepFromThenOn) {
  // From (0, 4) heading right, ten steps leave the grid.
  run.seconds(3.0);
  const int over = logs.count("Game over");
  EXPECT_GE(over, 1);
  // Nine more frames make three steps, and each adds one line: the head goes on moving beyond
  // column 9.
  run.seconds(0.9);
  EXPECT_EQ(logs.count("Game over"), over + 3);
  EXPECT_GT(snake().headX(), 9);
}

TEST_F(SnakeTest, RunningIntoItsBodyEndsTheStepThere) {
  // Grow long enough to meet itself: food on the way, then turn back.
  for (int i = 1; i <= 3; ++i) snake().placeFood(i, 4);
  run.seconds(1.2);  // three steps right, eating
  ASSERT_EQ(snake().score(), 4);
  // A reverses the heading straight away, and at length four the cell just behind the head still
  // has a count, so stepping back meets the body.
  InputQueue::keyDown(Key::A);
  run.frames(1);
  InputQueue::keyUp(Key::A);
  run.seconds(0.6);
  EXPECT_TRUE(logs.contains("Snake touch its body"));
}

}  // namespace
}  // namespace s3d::testing
