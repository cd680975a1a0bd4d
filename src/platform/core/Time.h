// Game time. Frame time is scaled by the time scale (1 normally, 0 while
// paused, 0.1 while an interstitial is awaited); waits, scheduled calls and
// fixed steps all run on this one scaled clock. A frame longer than the
// largest frame time (1/3 s unless set) counts as that long, and a frame
// never advances game time further than its 16 fixed steps of 0.02 s can
// cover, so the fixed steps keep up with game time. Unscaled values follow
// the wall clock of the frames (or the fixed frame time of a headless run),
// unclamped.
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
  // The largest frame time; a value that is not a finite number above 0 is
  // logged and refused.
  static float maximumDeltaTime();
  static void setMaximumDeltaTime(float seconds);
  static std::int64_t frameCount();
  static bool inFixedStep();
};

}  // namespace s3d
