// The size of the screen (the window, or the headless run's virtual
// screen) in pixels. Screen points have their origin at the bottom left.
#pragma once

namespace s3d {

class Screen {
 public:
  static int width();
  static int height();
};

}  // namespace s3d
