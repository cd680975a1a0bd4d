// A board-scene fixture with a real window, sized by the test, for tests
// that read what a screenshot shows.
#pragma once

#include "TestWindow.h"
#include "frontend/Image.h"
#include "frontend/Window.h"
#include "platform/physics/Camera.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace s3d::testing {

class WindowShotTest : public BoardTest {
 protected:
  // Opens the window; skips the test where no window can be opened.
  void openWindow(int width, int height) { openTestWindow(window, width, height); }
  void TearDown() override {
    window.close();
    BoardTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  frontend::Image capture() {
    window.captureNextFrame();
    frames(1);
    return window.lastCapture();
  }
  static Vec2 screenOf(Vec3 world) {
    const Vec3 p = Camera::main()->worldToScreenPoint(world);
    return {p.x, p.y};
  }
  // A pixel by screen coordinates (origin bottom left), clamped to the shot.
  static Vec4 pixel(const frontend::Image& shot, int x, int y) {
    x = std::clamp(x, 0, shot.width - 1);
    y = std::clamp(shot.height - 1 - y, 0, shot.height - 1);
    return shot.at(x, y);
  }

  frontend::Window window;
};

}  // namespace s3d::testing
