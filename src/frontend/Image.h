// Pictures in the window: a mesh's texture and its smaller levels, and
// what a screenshot reads back and writes out.
#pragma once

#include "platform/render/Picture.h"

#include <string>
#include <vector>

namespace frontend {

using Image = s3d::Picture;

// The next smaller level of a mipmap chain: half the width and height
// (rounded down, never below one pixel), each pixel the mean of the 2x2
// block it covers; a block cut by an odd edge repeats the edge pixel.
Image halved(const Image& image);

// Writes a PNG; false (and a log line) when the file cannot be written.
bool writePng(const Image& image, const std::string& path);

}  // namespace frontend
