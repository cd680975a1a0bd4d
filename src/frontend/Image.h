// An RGBA picture in memory, 8 bits a channel, rows from the top: the
// board's picture, and what a screenshot reads back from the window.
#pragma once

#include "platform/math/Types.h"

#include <string>
#include <vector>

namespace frontend {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // rows from the top
  s3d::Vec4 at(int x, int y) const;
  void set(int x, int y, s3d::Vec4 c);
  void blend(int x, int y, s3d::Vec4 c, float coverage);
};

// The next smaller level of a mipmap chain: half the width and height
// (rounded down, never below one pixel), each pixel the mean of the 2x2
// block it covers; a block cut by an odd edge repeats the edge pixel.
Image halved(const Image& image);

// Writes a PNG; false (and a log line) when the file cannot be written.
bool writePng(const Image& image, const std::string& path);

}  // namespace frontend
