// Draws the game's icon: the die seen from the front, an ivory rounded
// square with five black pips and a soft shadow below it, on a clear
// background. Each size is drawn on its own (not scaled down from a large
// one), sampled 4x4 per pixel, so small sizes stay sharp.
//   draw_icon SIZE OUT.png
#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Colour {
  float r, g, b, a;
};

// Signed distance from (x, y) to a square of half side h with corners
// rounded by radius r, centred on the origin.
float roundedSquare(float x, float y, float h, float r) {
  const float qx = std::abs(x) - h + r;
  const float qy = std::abs(y) - h + r;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Paints `over` onto `under` (straight alpha).
Colour blend(Colour under, Colour over) {
  const float a = over.a + under.a * (1 - over.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](float u, float o) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), a};
}

// The icon at (x, y) in [-1, 1]^2, y down.
Colour sample(float x, float y) {
  const Colour ivory{1.0f, 0.973f, 0.906f, 1};     // #FFF8E7
  const Colour edge{0.80f, 0.76f, 0.68f, 1};       // the face's rim, darker ivory
  const Colour pip{0.102f, 0.102f, 0.102f, 1};     // #1A1A1A
  Colour c{0, 0, 0, 0};
  // The shadow: a blurred square offset down and right.
  const float shadow = roundedSquare(x - 0.05f, y - 0.08f, 0.80f, 0.24f);
  c = blend(c, {0, 0, 0, 0.35f * std::clamp(0.5f - shadow / 0.12f, 0.0f, 1.0f)});
  const float face = roundedSquare(x, y, 0.82f, 0.24f);
  if (face <= 0) {
    // Lighter towards the top left, as under the game's sun.
    const float light = 0.96f + 0.04f * std::clamp(-(x + y) * 0.5f, -1.0f, 1.0f);
    Colour f = face > -0.06f ? edge : Colour{ivory.r * light, ivory.g * light, std::min(1.0f, ivory.b * light), 1};
    const float centres[5][2] = {{-0.42f, -0.42f}, {0.42f, -0.42f}, {0, 0}, {-0.42f, 0.42f}, {0.42f, 0.42f}};
    for (const auto& p : centres) {
      if (std::hypot(x - p[0], y - p[1]) <= 0.17f) f = pip;
    }
    c = blend(c, f);
  }
  return c;
}

bool parseSize(const char* text, int& size) {
  const std::string s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), size);
  return ec == std::errc() && end == s.data() + s.size() && size >= 8 && size <= 1024;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  if (argc != 3 || !parseSize(argv[1], size)) {
    std::fprintf(stderr, "usage: draw_icon SIZE OUT.png (SIZE from 8 to 1024)\n");
    return 2;
  }
  constexpr int kSamples = 4;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = ((px + (sx + 0.5f) / kSamples) / size) * 2 - 1;
          const float y = ((py + (sy + 0.5f) / kSamples) / size) * 2 - 1;
          const Colour c = sample(x, y);
          // Colours summed weighted by their cover, so edges do not darken.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      unsigned char* out = rgba.data() + (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + px) * 4;
      auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      out[0] = byte(a > 0 ? r / a : 0);
      out[1] = byte(a > 0 ? g / a : 0);
      out[2] = byte(a > 0 ? b / a : 0);
      out[3] = byte(a / (kSamples * kSamples));
    }
  }
  if (!stbi_write_png(argv[2], size, size, 4, rgba.data(), size * 4)) {
    std::fprintf(stderr, "draw_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
