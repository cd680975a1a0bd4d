// Controls that pass a boolean to their operation, finding a control by its
// operation, whether a press began over a control, and the animator call
// that keeps a playing state running.
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "engine/ui/UiSystem.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"

#include <memory>
#include <optional>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// A script records the operations that buttons run on it, and the tests lay buttons out around the
// middle of a canvas and bind them to it by name. Clicks are made in two ways: straight through
// the button or the UI system, or as pointer input that is queued and then taken in by running a
// frame. The second fixture is independent of the first and follows the playing time of a
// two-state animator frame by frame.
class Panel : public Script {
 public:
  explicit Panel(GameObject& owner) : Script(owner) {
    // The parameter decides the kind of operation: this one is found only by calls that carry a
    // boolean, and "ping" only by calls without one.
    registerOperation("show", [this](bool v) { shown.push_back(v); });
    registerOperation("ping", [this] { ++pings; });
  }
  std::vector<bool> shown;
  int pings = 0;
};

class UiControlsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject& c = createObject("canvas");
    c.addComponent<Canvas>();
    canvas = &c;
    panel = &createObject("panel").addComponent<Panel>();
  }
  // Positions are offsets from the middle of the canvas, and a control made later lies over
  // earlier ones where they overlap.
  Button& control(const char* name, Vec2 position, Vec2 size = {200, 100}) {
    GameObject& o = createObject(name, &canvas->transform());
    o.addComponent<RectTransform>().place({0.5f, 0.5f}, position, size);
    o.addComponent<Image>();
    return o.addComponent<Button>();
  }
  // Queued input takes effect when a frame runs. Press and release are separate helpers so that a
  // test can move the pointer in between.
  void press(Vec2 at) {
    InputQueue::pointerMoved(at);
    InputQueue::mouseDown(0);
    run.frames(1);
  }
  void release() {
    InputQueue::mouseUp(0);
    run.frames(1);
  }
  GameObject* canvas = nullptr;
  Panel* panel = nullptr;
};

TEST_F(UiControlsTest, AControlPassesItsFixedBooleanToTheOperation) {
  Button& open = control("open", {-300, 0});
  open.bind(*panel, "show", true);
  Button& close = control("close", {300, 0});
  close.bind(*panel, "show", false);
  ASSERT_TRUE(UiSystem::instance().clickAt(UiSystem::aimPoint(open)));
  ASSERT_TRUE(UiSystem::instance().clickAt(UiSystem::aimPoint(close)));
  // A direct click needs no position and goes through the same binding, which adds the third
  // value, true.
  open.click();
  EXPECT_EQ(panel->shown, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(open.bindings().front().argument, std::optional<bool>(true));
  EXPECT_EQ(panel->pings, 0);
}

TEST_F(UiControlsTest, AnOperationOfTheWrongKindIsLoggedAndSkipped) {
  log::LogCapture logs;
  Button& b = control("b", {0, 0});
  b.bind(*panel, "ping", true);  // ping takes nothing
  // The mismatch is reported while binding, before anything has been clicked.
  EXPECT_TRUE(logs.contains("\"ping(true)\", which"));
  b.bind(*panel, "show");        // show needs its boolean
  b.bind(*panel, "ping");
  // The button now has three bindings, since each bind adds one. The click tries them all, and the
  // two that do not fit must not stop the third.
  b.click();
  EXPECT_TRUE(logs.contains("no operation named \"ping\" that takes a boolean"));
  EXPECT_TRUE(logs.contains("no operation named \"show\""));
  EXPECT_TRUE(panel->shown.empty());
  EXPECT_EQ(panel->pings, 1) << "the binding that fits still runs";
  EXPECT_FALSE(panel->callOperation("missing", true));
  EXPECT_TRUE(panel->hasBoolOperation("show"));
  EXPECT_FALSE(panel->hasBoolOperation("ping"));
}

TEST_F(UiControlsTest, FindingAControlPrefersOneAPressCanReach) {
  Button& under = control("under", {0, 0});
  under.bind(*panel, "ping");
  // At 400 by 200 it hides the whole 200 by 100 of the control beneath, so no point is left where
  // a press could reach that one.
  Button& cover = control("cover", {0, 0}, {400, 200});  // drawn later, over it, does something else
  cover.bind(*panel, "show", true);
  // A covered control is still returned when there is no better match.
  EXPECT_EQ(UiSystem::instance().findButton("ping"), &under);
  EXPECT_FALSE(UiSystem::instance().reachable(under));
  EXPECT_EQ(UiSystem::instance().findButton("show"), &cover);
  EXPECT_TRUE(UiSystem::instance().reachable(cover));

  // It spans 300 to 500 across, clear of the cover, which ends at 200.
  Button& elsewhere = control("elsewhere", {400, 200});
  elsewhere.bind(*panel, "ping");
  EXPECT_EQ(UiSystem::instance().findButton("ping"), &elsewhere) << "the reachable one";
  // A control that is switched off loses its preference, so the search falls back to the covered
  // one.
  elsewhere.setInteractable(false);
  EXPECT_EQ(UiSystem::instance().findButton("ping"), &under);
  cover.gameObject().setActive(false);
  EXPECT_TRUE(UiSystem::instance().reachable(under));
  EXPECT_EQ(UiSystem::instance().findButton("nothing"), nullptr);
}

TEST_F(UiControlsTest, APressThatBeganOnAControlStaysTheControlsUntilReleased) {
  Button& b = control("b", {0, 0});
  b.bind(*panel, "ping");
  const Vec2 on = UiSystem::aimPoint(b);
  // The control is 200 wide, so 500 to the side is well outside it.
  const Vec2 off = on + Vec2(500, 0);
  EXPECT_FALSE(EventSystem::pressBeganOverUi());
  press(on);
  EXPECT_TRUE(EventSystem::pressBeganOverUi());
  InputQueue::pointerMoved(off);
  // The two queries part here: one remembers where the press began, the other follows the pointer
  // as it is now.
  run.frames(2);
  EXPECT_TRUE(EventSystem::pressBeganOverUi()) << "dragged off the control, still its press";
  EXPECT_FALSE(EventSystem::isPointerOverUi());
  release();
  run.frames(1);
  EXPECT_FALSE(EventSystem::pressBeganOverUi());
  press(off);
  EXPECT_FALSE(EventSystem::pressBeganOverUi());
  // The same the other way round: moving onto the control with the button held does not hand it
  // the press.
  InputQueue::pointerMoved(on);
  run.frames(1);
  EXPECT_FALSE(EventSystem::pressBeganOverUi()) << "a press from the scene stays the scene's";
  EXPECT_TRUE(EventSystem::isPointerOverUi());
  release();
  EXPECT_EQ(panel->pings, 0) << "press and release were not both on the control";
}

class EnsurePlayingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto c = std::make_shared<AnimatorController>();
    // This state plays until a test asks for another, so the first request for "Moving" is a real
    // switch.
    c->defaultState = "Idle";
    c->states = {{"Idle", {"idle", 2, true}}, {"Moving", {"moving", 1, true}}};
    animator = &createObject("model").addComponent<Animator>(c);
  }
  Animator* animator = nullptr;
};

TEST_F(EnsurePlayingTest, AskingEveryFrameKeepsTheStateRunning) {
  for (int i = 0; i < 30; ++i) {
    animator->ensurePlaying("Moving");
    run.frames(1);
  }
  EXPECT_EQ(animator->currentStateName(), "Moving");
  // The first call switches to the state and the other 29 leave it alone, so thirty frames add up
  // to half a second.
  EXPECT_NEAR(animator->currentTime(), 30.0f / 60.0f, 1e-3f);

  // The same with play() holds the first pose: what ensurePlaying is for.
  for (int i = 0; i < 30; ++i) {
    animator->play("Moving");
    run.frames(1);
  }
  // Each play() goes back to zero, so no more than one frame, about 0.017 s, is ever on the clock.
  EXPECT_LT(animator->currentTime(), 0.02f);
}

TEST_F(EnsurePlayingTest, ItSwitchesFromAnotherStateAndLeavesAFadeIntoItAlone) {
  // Ten frames give "Idle" some playing time, which must not carry over: the new state starts at
  // 0.
  run.frames(10);
  animator->ensurePlaying("Moving");
  EXPECT_EQ(animator->currentStateName(), "Moving");
  EXPECT_EQ(animator->currentTime(), 0.0f);

  animator->crossFade("Idle", 0.5f);
  run.frames(3);
  // Three frames are 0.05 s of a 0.5 s fade. If it were already over, the comparison of progress
  // below would prove nothing.
  ASSERT_TRUE(animator->isInTransition());
  const float progress = animator->transitionProgress();
  // The state being faded to counts as playing, so neither the fade nor its progress may change.
  animator->ensurePlaying("Idle");
  EXPECT_TRUE(animator->isInTransition());
  EXPECT_EQ(animator->transitionProgress(), progress);
  animator->ensurePlaying("Moving");  // fading away from it: play it again
  EXPECT_FALSE(animator->isInTransition());
  EXPECT_EQ(animator->currentStateName(), "Moving");

  log::LogCapture logs;
  animator->ensurePlaying("Nowhere");
  EXPECT_TRUE(logs.contains("no state \"Nowhere\""));
  // An unknown name is logged and leaves the current state as it was.
  EXPECT_EQ(animator->currentStateName(), "Moving");
}

}  // namespace
}  // namespace s3d
