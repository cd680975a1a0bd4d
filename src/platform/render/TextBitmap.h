// A line of text rasterised with the program's one font (DejaVu Sans), for
// pictures painted on the processor such as a board's numbers.
#pragma once

#include <string>
#include <vector>

namespace s3d {

// A greyscale coverage image, `height` rows of `width`.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> coverage;
};

// Empty when the font is not installed (logged once) or the text is empty.
TextBitmap rasteriseText(const std::string& text, float pixelHeight, bool bold);

}  // namespace s3d
