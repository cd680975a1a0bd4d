/*
 * Keeps pixels as rows of RGBA bytes and exposes them as colours from 0 to 1. set and blend ignore
 * points outside the picture; at checks nothing, so its caller must.
 */
#include "platform/render/Picture.h"

#include <algorithm>
#include <cmath>

namespace s3d {

Vec4 Picture::at(int x, int y) const {
  const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

void Picture::set(int x, int y, Vec4 c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
  for (int k = 0; k < 4; ++k) {
    rgba[i + static_cast<std::size_t>(k)] =
        static_cast<unsigned char>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
  }
}

void Picture::blend(int x, int y, Vec4 c, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const Vec4 under = at(x, y);
  // Half coverage of a half-transparent colour gives a = 0.25; the stored pixel becomes opaque.
  const float a = std::clamp(coverage * c.w, 0.0f, 1.0f);
  set(x, y, Vec4(Vec3(under) * (1 - a) + Vec3(c) * a, 1));
}

}  // namespace s3d
