// Development drawing: lines in world space that the development view
// shows over the scene. Players never see them. A line lasts one frame
// unless given a duration in seconds.
#pragma once

#include "platform/math/Types.h"

namespace s3d {

struct DebugLine {
  Vec3 from;
  Vec3 to;
  Color color;
};

class Debug {
 public:
  static void drawLine(Vec3 from, Vec3 to, Color color = Color::white(), float durationSeconds = 0);
  static void drawRay(Vec3 start, Vec3 direction, Color color = Color::white(), float durationSeconds = 0);
  // Whether lines drawn now are kept for a view to show; when not, a script
  // that draws many each frame can leave the work out.
  static bool drawing();
};

}  // namespace s3d
