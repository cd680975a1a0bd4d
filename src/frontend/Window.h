// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the
// event pump that turns SDL events into the engine's input, and the frame
// loop around Engine::frame (variable frame time, vsync where the driver
// offers it and a frame cap where it does not).
#pragma once

#include "frontend/Image.h"
#include "frontend/InputEvents.h"
#include "frontend/RenderCounters.h"
#include "frontend/WindowOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace frontend {

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Whether a window can be opened at all: false (with the reason) when
  // there is no display or SDL's video cannot start. When it can, SDL's
  // video stays started for the next open(), which takes it over.
  static bool displayAvailable(std::string& reason);

  bool open(const WindowOptions& options, std::string& error);
  void close();
  bool isOpen() const;

  // One frame: events, the engine's frame, drawing, presenting. With a
  // time given the frame covers it (tests, benchmarks, replays); otherwise
  // the wall time since the last frame. False once the window was closed.
  // A frame whose picture is the one on the screen already is not drawn
  // nor presented; without a time given it then waits on SDL's events up
  // to the next frame's time instead.
  bool frame(std::optional<float> deltaTime = std::nullopt);

  // A step run every frame right after the engine's frame and before
  // drawing, in the order added. The sound output plugs in here.
  using FrameStep = std::function<void(float unscaledDeltaTime)>;
  void addFrameStep(FrameStep step);

  // Reads the next frame's pixels back before it is presented; the last
  // capture stays until the next one (rows from the top).
  void captureNextFrame();
  const Image& lastCapture() const;
  bool writeScreenshot(const std::string& path) const;
  // The current back buffer (after a frame's drawing, before presenting).
  Image readPixels() const;

  int width() const;   // drawable pixels
  int height() const;
  void resize(int width, int height);
  unsigned windowId() const;
  bool vsync() const;
  // Seconds of the last frame, wall time.
  float lastFrameSeconds() const;
  // Frames drawn and presented so far (the others showed nothing new).
  std::int64_t presentedFrames() const;
  // The renderer's shadow map, in texels (0 before the first drawing).
  int shadowMapWidth() const;
  int shadowMapHeight() const;
  // What the renderer has paid for so far (links, uploads, shadow passes).
  RenderCounters renderCounters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs the scene already requested from the engine in a window until it
// is closed, the device asks to quit, or the limit is reached: `frames`
// frames counting the one that loads the scene, or `seconds` of game time
// (negative: no limit). Answers the exit code; `opened` tells whether the
// window opened at all, so that the caller may play headless instead.
int runWindow(const WindowOptions& options, std::int64_t frames, double seconds, bool& opened, std::ostream& out);

}  // namespace frontend
