// Game time. Frame time is scaled by the time scale (1 normally, 0 while
// paused, 0.1 while an interstitial is awaited); waits, scheduled calls and
// fixed steps run on the scaled clock. Unscaled values follow the wall
// clock of the frames (or the fixed frame time of a headless run).
#pragma once

#include <cstdint>

namespace s3d {

class Time {
 public:
  // Seconds of game time this frame covers (the fixed step inside a fixed step).
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  // Game time since the start, scaled.
  static double time();
  static double unscaledTime();
  static float timeScale();
  static void setTimeScale(float scale);
  static std::int64_t frameCount();
  static bool inFixedStep();
};

}  // namespace s3d
