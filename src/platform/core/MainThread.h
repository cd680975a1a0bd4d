// Hands work to the main thread. Outside services deliver their events on
// worker threads; the scripts that handle them change screens and load
// scenes, which only the main thread may do. Posted work runs at the start
// of the next frame, right after the input, in the order it was posted.
#pragma once

#include <functional>

namespace s3d {

class MainThread {
 public:
  // Safe from any thread.
  static void post(std::function<void()> work);
  // The same, run at the start of the first frame whose unscaled time has
  // reached `dueUnscaledTime` (within a nanosecond); until then it waits,
  // in its turn among the posted work, from frame to frame. Safe from any
  // thread.
  static void postAt(double dueUnscaledTime, std::function<void()> work);
  // True on the thread that runs the frames.
  static bool isCurrent();
};

}  // namespace s3d
