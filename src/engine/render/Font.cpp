/*
 * Finds the font files on disk and draws a line of text into a coverage bitmap with stb_truetype.
 * uiFont loads the faces once and keeps them; rasterise measures the line in a first pass, sizes
 * the bitmap, and draws the glyphs in a second pass that has to advance the same way. A missing
 * font, empty text or a height of zero or less gives an empty bitmap, so callers need no separate
 * error path.
 */
#include "engine/render/Font.h"

#include "platform/log/Log.h"

#include <stb_truetype.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace s3d {
namespace {

FontFile load(const char* name) {
  // Debian's fonts-dejavu-core puts the faces here; the others cover
  // systems that keep them elsewhere.
  const char* folders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                           "/usr/local/share/fonts"};
  for (const char* folder : folders) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    FontFile f{path.string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    stbtt_fontinfo info;
    // This only tests that the file parses. stbtt_fontinfo points into the bytes it was given, so
    // it is dropped here and rasterise sets up its own from the stored bytes.
    if (!f.bytes.empty() && stbtt_InitFont(&info, f.bytes.data(), stbtt_GetFontOffsetForIndex(f.bytes.data(), 0))) {
      return f;
    }
    s3d::log::error("font {} could not be read; text is drawn without it", path.string());
  }
  s3d::log::error("font {} is not installed (package fonts-dejavu-core); text is drawn without it", name);
  return {};
}

}  // namespace

// Both faces are loaded on the first call, whichever is asked for. As they are static, a failed
// load is logged once and not tried again.
const FontFile& uiFont(bool bold) {
  static const FontFile regular = load("DejaVuSans.ttf");
  static const FontFile heavy = load("DejaVuSans-Bold.ttf");
  return bold ? heavy : regular;
}

TextBitmap rasterise(const FontFile& font, const std::string& text, float pixelHeight) {
  TextBitmap out;
  if (!font.ok() || text.empty() || pixelHeight <= 0) return out;
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, font.bytes.data(), stbtt_GetFontOffsetForIndex(font.bytes.data(), 0))) return out;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const int baseline = static_cast<int>(std::lround(ascent * scale));
  float width = 0;
  for (unsigned char c : text) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
    width += advance * scale;
  }
  // The extra 2 leaves a one-pixel margin on each side, matched by the pen starting at 1 and the +
  // 1 in gy. Descent is negative in stb_truetype, so subtracting it adds the part below the
  // baseline.
  out.width = static_cast<int>(std::ceil(width)) + 2;
  out.height = static_cast<int>(std::ceil((ascent - descent) * scale)) + 2;
  out.coverage.assign(static_cast<std::size_t>(out.width * out.height), 0);
  float x = 1;
  for (unsigned char c : text) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&info, c, scale, scale, &x0, &y0, &x1, &y1);
    const int gx = static_cast<int>(std::lround(x)) + x0;
    // y0 is negative above the baseline: with the baseline at 15 and y0 at -12 the glyph starts in
    // row 4.
    const int gy = baseline + y0 + 1;
    const int gw = x1 - x0;
    const int gh = y1 - y0;
    // A glyph that would cross the bitmap's edge is left out whole, which keeps the writes below
    // in range. A space has an empty box and only moves the pen.
    if (gw > 0 && gh > 0 && gx >= 0 && gy >= 0 && gx + gw <= out.width && gy + gh <= out.height) {
      std::vector<unsigned char> glyph(static_cast<std::size_t>(gw * gh));
      stbtt_MakeCodepointBitmap(&info, glyph.data(), gw, gh, gw, scale, scale, c);
      for (int j = 0; j < gh; ++j) {
        for (int i = 0; i < gw; ++i) {
          unsigned char& dst = out.coverage[static_cast<std::size_t>((gy + j) * out.width + gx + i)];
          // Neighbouring glyph boxes can overlap, and taking the larger coverage keeps one from
          // erasing the other.
          dst = std::max(dst, glyph[static_cast<std::size_t>(j * gw + i)]);
        }
      }
    }
    x += advance * scale;
  }
  return out;
}

TextBitmap rasteriseText(const std::string& text, float pixelHeight, bool bold) {
  return rasterise(uiFont(bold), text, pixelHeight);
}

}  // namespace s3d
