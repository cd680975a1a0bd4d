/*
 * Averages RGBA pictures down to half size and writes them as PNG files, with rows packed at four
 * bytes a pixel.
 */
#include "frontend/Image.h"

#include "platform/log/Log.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace frontend {

Image halved(const Image& image) {
  Image out;
  // The loops below index the bytes unchecked, so a buffer that does not match its dimensions
  // yields an empty image.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return out;
  }
  out.width = std::max(1, image.width / 2);
  out.height = std::max(1, image.height / 2);
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  // The clamp only acts when a side is one pixel long. A width of 5 gives two output columns,
  // which read columns 0 to 3.
  const auto index = [&](int x, int y) {
    return (static_cast<std::size_t>(std::min(y, image.height - 1)) * static_cast<std::size_t>(image.width) +
            static_cast<std::size_t>(std::min(x, image.width - 1))) * 4;
  };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::size_t a = index(2 * x, 2 * y), b = index(2 * x + 1, 2 * y);
      const std::size_t c = index(2 * x, 2 * y + 1), d = index(2 * x + 1, 2 * y + 1);
      unsigned char* o = out.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                             static_cast<std::size_t>(x)) * 4;
      for (std::size_t k = 0; k < 4; ++k) {
        // The added 2 rounds to nearest: bytes 1, 1, 1, 0 give 5 / 4 = 1, where plain division
        // would give 0. Four bytes of 255 still give 255.
        const unsigned sum = 2u + image.rgba[a + k] + image.rgba[b + k] + image.rgba[c + k] + image.rgba[d + k];
        o[k] = static_cast<unsigned char>(sum / 4);
      }
    }
  }
  return out;
}

bool writePng(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      !stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    s3d::log::error("screenshot: cannot write {}", path);
    return false;
  }
  return true;
}

}  // namespace frontend
