// A screen where nothing moves is drawn once and then left on the screen:
// the game's frames go on, but no picture is drawn or presented until
// something in it changes. A pointer over a control, a changed text or a new
// thing in the 3D view is drawn in the very next frame, and the picture after
// a long still spell is the one from before it, pixel for pixel.
#include "TestWindow.h"
#include "frontend/Image.h"
#include "frontend/Window.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/BoardFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace s3d;

namespace {

class StillScreenTest : public s3d::testing::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    s3d::testing::openTestWindow(window);
    if (IsSkipped() || HasFatalFailure()) return;
    SceneManager::loadScene("StartGame");
    frames(30);  // loaded, started, every picture made
  }
  void TearDown() override {
    window.close();
    BoardTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  // Frames presented over `n` frames of game time.
  std::int64_t presentedOver(int n) {
    const std::int64_t before = window.presentedFrames();
    frames(n);
    return window.presentedFrames() - before;
  }
  frontend::Image capture() {
    window.captureNextFrame();
    frames(1);
    return window.lastCapture();
  }
  void movePointer(Vec2 at) { s3d::testing::pushPointer(window, SDL_MOUSEMOTION, at); }
  // The middle of a control the menu shows, in screen pixels.
  static bool shownButton(Vec2& centre) {
    for (const auto& owned : Engine::get().objects()) {
      const GameObject& object = *owned;
      const auto* button = object.getComponent<Button>();
      const auto* rect = object.getComponent<RectTransform>();
      if (!button || !rect || !object.activeInHierarchy() || !button->interactable()) continue;
      centre = rect->screenRect().center();
      return true;
    }
    return false;
  }
  static Text* shownText() {
    for (const auto& owned : Engine::get().objects()) {
      auto* text = owned->getComponent<Text>();
      if (text && owned->activeInHierarchy() && !text->text().empty()) return text;
    }
    return nullptr;
  }

  frontend::Window window;
};

TEST_F(StillScreenTest, TheStillMenuIsNotDrawnAgainWhileTheGameGoesOn) {
  const std::int64_t frameBefore = Engine::get().frameCount();
  // Ten seconds of game time with nothing changing on the screen.
  EXPECT_EQ(presentedOver(600), 0);
  EXPECT_EQ(Engine::get().frameCount() - frameBefore, 600) << "the game's frames stopped too";
}

TEST_F(StillScreenTest, APointerOverAControlATextOrA3DThingIsDrawnInTheNextFrame) {
  ASSERT_EQ(presentedOver(120), 0);
  Vec2 control;
  ASSERT_TRUE(shownButton(control)) << "the menu shows no control";

  // The control turns lighter under the pointer, and back when it leaves.
  movePointer(control);
  EXPECT_EQ(presentedOver(1), 1) << "the pointer over a control";
  EXPECT_EQ(presentedOver(60), 0);
  movePointer({2, 2});
  EXPECT_EQ(presentedOver(1), 1) << "the pointer leaving it";
  EXPECT_EQ(presentedOver(60), 0);

  Text* text = shownText();
  ASSERT_NE(text, nullptr);
  text->setText(text->text() + " (changed)");
  EXPECT_EQ(presentedOver(1), 1) << "a changed text";
  EXPECT_EQ(presentedOver(60), 0);

  // A box put before the camera.
  const Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  const Transform& eye = camera->gameObject().transform();
  GameObject& thing = createObject("still-life box");
  thing.transform().setPosition(eye.position() + eye.forward() * 4.0f);
  thing.addComponent<MeshRenderer>("cube", Color{0.8f, 0.2f, 0.2f, 1});
  EXPECT_EQ(presentedOver(1), 1) << "a new thing in the 3D view";
  EXPECT_EQ(presentedOver(60), 0);
  thing.transform().setPosition(thing.transform().position() + Vec3(0.5f, 0, 0));
  EXPECT_EQ(presentedOver(1), 1) << "the thing moved";
}

TEST_F(StillScreenTest, ThePictureAfterAStillSpellIsThePictureBeforeIt) {
  const frontend::Image before = capture();
  ASSERT_EQ(presentedOver(300), 0);
  const frontend::Image after = capture();
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  EXPECT_TRUE(after.rgba == before.rgba) << "the screen changed while nothing in it did";
}

TEST_F(StillScreenTest, AResizedWindowIsDrawnAgain) {
  ASSERT_EQ(presentedOver(60), 0);
  window.resize(800, 450);
  EXPECT_GE(presentedOver(2), 1);
  EXPECT_EQ(presentedOver(60), 0);
}

}  // namespace
