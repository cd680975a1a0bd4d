// An RGBA picture in memory, 8 bits a channel, rows from the top: what a
// textured mesh is painted with, and what a screenshot reads back.
#pragma once

#include "platform/math/Types.h"

#include <vector>

namespace s3d {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // rows from the top
  Vec4 at(int x, int y) const;
  // Both ignore a pixel outside the picture.
  void set(int x, int y, Vec4 c);
  void blend(int x, int y, Vec4 c, float coverage);
};

}  // namespace s3d
