// The one font of the program (DejaVu Sans, regular and bold), read from
// the system's font folder: rasterised on the processor for painted
// pictures (platform/render/TextBitmap.h), and handed to the desktop
// program's UI drawing for every label.
#pragma once

#include "platform/render/TextBitmap.h"

#include <string>
#include <vector>

namespace s3d {

struct FontFile {
  std::string path;
  std::vector<unsigned char> bytes;
  bool ok() const { return !bytes.empty(); }
};

// The bold or regular face; an empty file (and one log line) when it is
// not installed.
const FontFile& uiFont(bool bold);

// A greyscale coverage image of a line of text, `pixelHeight` tall.
TextBitmap rasterise(const FontFile& font, const std::string& text, float pixelHeight);

}  // namespace s3d
