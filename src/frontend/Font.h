// The one font of the program (DejaVu Sans, regular and bold), read from
// the system's font folder, rasterised on the processor for the board's
// numbers and handed to the UI drawing for every label.
#pragma once

#include <string>
#include <vector>

namespace frontend {

struct FontFile {
  std::string path;
  std::vector<unsigned char> bytes;
  bool ok() const { return !bytes.empty(); }
};

// The bold or regular face; an empty file (and one log line) when it is
// not installed.
const FontFile& uiFont(bool bold);

// A greyscale coverage image of a line of text, `pixelHeight` tall.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> coverage;
};
TextBitmap rasterise(const FontFile& font, const std::string& text, float pixelHeight);

}  // namespace frontend
