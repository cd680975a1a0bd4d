// What the window's tests share: opening the window (or skipping where no
// display can be had) and the pointer's events as SDL delivers them.
#pragma once

#include "frontend/Window.h"
#include "platform/math/Types.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace s3d::testing {

// Opens the window uncapped, at the given size or the default one. Skips the
// test where no window can be opened; call it from SetUp, which then ends
// the test before its body.
inline void openTestWindow(frontend::Window& window, int width = 0, int height = 0) {
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
  frontend::WindowOptions options;
  options.frameCap = 0;
  if (width > 0) options.width = width;
  if (height > 0) options.height = height;
  std::string error;
  ASSERT_TRUE(window.open(options, error)) << error;
}

// A pointer event at screen pixels (origin bottom left): a move, or the left
// button going down or up.
inline void pushPointer(const frontend::Window& window, Uint32 type, Vec2 at) {
  SDL_Event e{};
  const int x = static_cast<int>(std::lround(at.x));
  const int y = static_cast<int>(std::lround(window.height() - at.y));
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = window.windowId();
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = window.windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}  // namespace s3d::testing
