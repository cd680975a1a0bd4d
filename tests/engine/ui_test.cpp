// User-interface widgets and the event system: layout, topmost hits, hit
// filters, clicks that run a script's operation by name, text input.
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RaycastFilter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineTest.h"

namespace s3d {
namespace {

using testing::EngineTest;

// Widgets are laid out on a canvas of the same size as the screen, and input is queued at pixel
// positions and taken in by running frames. Most buttons report to one script, whose count of
// presses shows whether a click got through, to the right place and only once. Other tests ask the
// event system directly which element is on top at a point, or read a rectangle or the text of a
// field.
class Clicks : public Script {
 public:
  explicit Clicks(GameObject& owner) : Script(owner) {
    registerOperation("onPress", [this] { ++presses; });
  }
  int presses = 0;
};

// Refuses hits while a flag says so.
class Refuser : public Script, public RaycastFilter {
 public:
  using Script::Script;
  // The answer holds for the whole element, as the position and the camera are ignored; true
  // accepts the hit.
  bool IsRaycastLocationValid(Vec2, Camera*) override { return !refuse; }
  bool refuse = true;
};

class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With screen and canvas both 1280 by 720, one layout unit is one pixel, and the same numbers
    // serve for placing an element and for pointing at it.
    Engine::get().setScreenSize(1280, 720);
    canvas = &createObject("canvas");
    canvas->addComponent<Canvas>(1280.0f, 720.0f);
    handler = &createObject("handler").addComponent<Clicks>();
  }
  // The anchor is the lower left corner, so the centre is counted from the screen's own origin.
  // Without a parent the element goes directly on the canvas.
  GameObject& panel(const std::string& name, Vec2 center, Vec2 size, Transform* parent = nullptr) {
    GameObject& o = createObject(name, parent ? parent : &canvas->transform());
    o.addComponent<RectTransform>().place({0, 0}, center, size);
    o.addComponent<Image>();
    return o;
  }
  // All buttons made here report to the same script, so its count is a sum over them.
  Button& button(const std::string& name, Vec2 center) {
    GameObject& o = panel(name, center, {200, 80});
    auto& b = o.addComponent<Button>();
    b.bind(*handler, "onPress");
    return b;
  }
  // Press and release come in separate frames, with the pointer at the same place for both.
  void tapAt(Vec2 p) {
    InputQueue::pointerMoved(p);
    InputQueue::mouseDown(0);
    run.frames(1);
    InputQueue::mouseUp(0);
    run.frames(1);
  }
  GameObject* canvas = nullptr;
  Clicks* handler = nullptr;
};

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndTheCanvasScale) {
  GameObject& box = createObject("box", &canvas->transform());
  auto& rect = box.addComponent<RectTransform>();
  // The pivot is the rectangle's own top right corner, so that corner lands at 1280 - 10 and 720 -
  // 10, and the size is taken off from there: 1270 - 100 = 1170 and 710 - 50 = 660.
  rect.place({1, 1}, {-10, -10}, {100, 50}, {1, 1});  // top right corner, inset 10
  ScreenRect r = rect.screenRect();
  EXPECT_FLOAT_EQ(r.max.x, 1270);
  EXPECT_FLOAT_EQ(r.max.y, 710);
  EXPECT_FLOAT_EQ(r.min.x, 1170);
  EXPECT_FLOAT_EQ(r.min.y, 660);
  // On a screen twice as tall the layout doubles with it.
  Engine::get().setScreenSize(2560, 1440);
  r = rect.screenRect();
  // At twice the scale the inset of 10 is 20 pixels and the width of 100 is 200.
  EXPECT_FLOAT_EQ(r.min.x, 2560 - 20 - 200);
  EXPECT_FLOAT_EQ(r.size().y, 100);
  // A child stretched inside it fills it, minus the margin.
  GameObject& inner = createObject("inner", &box.transform());
  auto& innerRect = inner.addComponent<RectTransform>();
  innerRect.stretch(5);
  // A margin of 5 on both sides is 10 units, or 20 pixels at this scale.
  EXPECT_FLOAT_EQ(innerRect.screenRect().size().x, 200 - 20);
}

TEST_F(UiTest, APressAndReleaseOverAButtonRunsItsOperationOnce) {
  button("b", {300, 300});
  tapAt({300, 300});
  EXPECT_EQ(handler->presses, 1);
  tapAt({600, 600});  // empty space
  EXPECT_EQ(handler->presses, 1);
}

TEST_F(UiTest, ReleasingAwayFromThePressedButtonDoesNotClick) {
  button("b", {300, 300});
  InputQueue::pointerMoved({300, 300});
  InputQueue::mouseDown(0);
  run.frames(1);
  // The move is queued ahead of the release and both are taken in the same frame, so the release
  // has to be judged at the new position, far outside the 200 wide button.
  InputQueue::pointerMoved({900, 300});
  InputQueue::mouseUp(0);
  run.frames(1);
  EXPECT_EQ(handler->presses, 0);
}

// The desktop sound follows this count to play the button click: a real
// click counts once, and what runs no button counts nothing.
TEST_F(UiTest, OnlyAClickThatRunsAButtonCountsAsAButtonClick) {
  Button& b = button("b", {300, 300});
  // The UI system is one shared instance, so the count is compared with its value at the start and
  // not with zero.
  const long long before = UiSystem::instance().buttonClicks();
  tapAt({300, 300});
  EXPECT_EQ(UiSystem::instance().buttonClicks(), before + 1);
  tapAt({600, 600});  // empty space
  InputQueue::pointerMoved({300, 300});
  InputQueue::mouseDown(0);
  run.frames(1);
  InputQueue::pointerMoved({900, 300});  // released away from it
  InputQueue::mouseUp(0);
  run.frames(1);
  b.setInteractable(false);
  tapAt({300, 300});
  // None of the three later attempts counted: the empty space, the release elsewhere and the
  // disabled button.
  EXPECT_EQ(UiSystem::instance().buttonClicks(), before + 1);
  EXPECT_EQ(handler->presses, 1);
}

TEST_F(UiTest, TheTopmostElementTakesTheHitAndHiddenOnesTakeNone) {
  button("b", {300, 300});
  // It encloses the whole button. It has no button of its own and still absorbs the tap.
  GameObject& cover = panel("cover", {300, 300}, {400, 400});  // made later: drawn on top
  tapAt({300, 300});
  EXPECT_EQ(handler->presses, 0);
  EXPECT_EQ(EventSystem::topmostTarget({300, 300}), &cover);
  cover.setActive(false);
  tapAt({300, 300});
  EXPECT_EQ(handler->presses, 1);
  // An image that does not catch hits lets them through.
  cover.setActive(true);
  cover.getComponent<Image>()->setRaycastTarget(false);
  tapAt({300, 300});
  EXPECT_EQ(handler->presses, 2);
}

TEST_F(UiTest, AHitFilterCanRefuseHitsOnItsElement) {
  GameObject& cover = panel("cover", {300, 300}, {400, 400});
  auto& filter = cover.addComponent<Refuser>();
  // The refusing element is the only one at this point, so nothing is left to take the hit.
  EXPECT_EQ(EventSystem::topmostTarget({300, 300}), nullptr);
  filter.refuse = false;
  EXPECT_EQ(EventSystem::topmostTarget({300, 300}), &cover);
}

TEST_F(UiTest, AButtonWhoseScriptIsGoneOrWhoseOperationIsUnknownIsLoggedNotCrashed) {
  log::LogCapture capture;
  Button& b = button("b", {300, 300});
  // The helper has already bound "onPress", so this is a second binding. The click below runs the
  // first and only logs the second.
  b.bind(*handler, "noSuchOperation");
  b.click();
  EXPECT_EQ(handler->presses, 1);
  EXPECT_TRUE(capture.contains("noSuchOperation"));
  // The button outlives the script it is bound to, and its click has to notice that instead of
  // calling into it.
  destroy(handler->gameObject());
  run.frames(1);
  b.click();
  EXPECT_TRUE(capture.contains("is gone"));
}

TEST_F(UiTest, AClickedFieldTakesTypedTextAndBackspaceRemovesAWholeCharacter) {
  GameObject& o = panel("field", {300, 300}, {300, 60});
  auto& field = o.addComponent<InputField>();
  // The limit counts characters and not bytes: the accented letter below takes two bytes in UTF-8
  // and counts as one.
  field.setCharacterLimit(6);
  tapAt({300, 300});
  EXPECT_TRUE(field.focused());
  InputQueue::text("ab\n\xC3\xA9");  // a line break is never part of the text
  run.frames(1);
  EXPECT_EQ(field.text(), "ab\xC3\xA9");
  // One key press has to remove both bytes of that letter, as half of it would leave invalid text
  // behind.
  InputQueue::keyDown(Key::Backspace);
  run.frames(1);
  EXPECT_EQ(field.text(), "ab");
  InputQueue::keyUp(Key::Backspace);
  // Two characters are in the field, so four more fit and the last two are dropped.
  InputQueue::text("123456");
  run.frames(1);
  EXPECT_EQ(field.text(), "ab1234") << "the character limit holds";
  // The field spans 150 to 450 across, so this tap lands outside it and takes the focus away.
  tapAt({900, 600});
  EXPECT_FALSE(field.focused());
}

}  // namespace
}  // namespace s3d
