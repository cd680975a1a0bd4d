// What the last presented frame showed, kept as the bytes of everything
// that went into its picture: the 3D draw list, the camera, the size, the
// development lines and the UI's draw commands. A frame whose bytes are the
// same would put the same pixels on the screen, so the window neither
// draws nor presents it; the game's frame still runs.
#pragma once

#include "frontend/DrawList.h"
#include "platform/debug/DebugDraw.h"

#include <cstddef>
#include <vector>

struct ImDrawData;

namespace frontend {

struct Camera3D;

class ShownPicture {
 public:
  // Whether this frame's picture differs from the one last kept (always
  // true after forget()); the frame's picture is kept as the last one.
  bool changed(const DrawList& list, const Camera3D& camera, int width, int height,
               const std::vector<s3d::DebugLine>& lines, const ImDrawData* ui);
  // The screen no longer holds the kept picture (uncovered, resized,
  // another context drew): the next frame is drawn whatever it shows.
  void forget();

 private:
  void add(const void* data, std::size_t size);
  template <class T>
  void addValue(const T& value) {
    add(&value, sizeof value);
  }

  std::vector<unsigned char> shown_;
  std::vector<unsigned char> next_;
  bool known_ = false;
};

}  // namespace frontend
