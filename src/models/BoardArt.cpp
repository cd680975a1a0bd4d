#include "models/BoardArt.h"

#include "models/LinkRoutes.h"

#include "platform/log/Log.h"
#include "platform/math/MatrixTransform.h"
#include "platform/render/Shapes.h"
#include "platform/render/TextBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <cmath>
#include <map>

using namespace s3d;

namespace models {
namespace {

constexpr float kPi = 3.14159265358979f;
const Vec4 kCream = hexColor(0xF6E7C1);
const Vec4 kMint = hexColor(0x7FC8A9);
const Vec4 kGold = hexColor(0xF2C14E);
const Vec4 kMargin = hexColor(0xE4CFA0);
const Vec4 kSlabSide = hexColor(0xC9A66B);
const Vec4 kRail = hexColor(0xA0522D);
const Vec4 kRung = hexColor(0xC68642);

Vec4 darker(Vec4 c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

void fillRect(Picture& img, int x0, int y0, int x1, int y1, Vec4 c) {
  // One pixel's bytes, copied along each row: the picture is large and
  // made while the window opens.
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(std::lround(std::clamp(c.x, 0.0f, 1.0f) * 255)),
      static_cast<unsigned char>(std::lround(std::clamp(c.y, 0.0f, 1.0f) * 255)),
      static_cast<unsigned char>(std::lround(std::clamp(c.z, 0.0f, 1.0f) * 255)),
      static_cast<unsigned char>(std::lround(std::clamp(c.w, 0.0f, 1.0f) * 255))};
  x0 = std::max(0, x0);
  x1 = std::min(img.width, x1);
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    unsigned char* row = img.rgba.data() + static_cast<std::size_t>(y * img.width) * 4;
    for (int x = x0; x < x1; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, bytes, 4);
  }
}

// Anti-aliased by coverage of a small supersampled grid.
template <class Inside>
void fillShape(Picture& img, int x0, int y0, int x1, int y1, Vec4 c, Inside inside) {
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) hits += inside(x + (sx + 0.5f) / 3, y + (sy + 0.5f) / 3) ? 1 : 0;
      if (hits) img.blend(x, y, c, hits / 9.0f);
    }
  }
}

bool insideStar(float px, float py, float cx, float cy, float outer, float inner) {
  // Point-in-polygon over the star's ten corners.
  float xs[10], ys[10];
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    const float a = -kPi / 2 + i * kPi / 5;
    xs[i] = cx + r * std::cos(a);
    ys[i] = cy + r * std::sin(a);
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    if ((ys[i] > py) != (ys[j] > py) && px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i]) in = !in;
  }
  return in;
}

// Where a text's bitmap lands when centred on a point of the picture.
struct TextPlacement {
  TextBitmap bitmap;
  int x0 = 0, y0 = 0;
};

TextPlacement placeText(const std::string& text, float centreX, float centreY, float height) {
  TextPlacement t{rasteriseText(text, height, true)};
  t.x0 = static_cast<int>(std::lround(centreX - t.bitmap.width / 2.0f));
  t.y0 = static_cast<int>(std::lround(centreY - t.bitmap.height / 2.0f));
  return t;
}

void drawText(Picture& img, const std::string& text, float centreX, float centreY, float height, Vec4 c) {
  const TextPlacement t = placeText(text, centreX, centreY, height);
  const TextBitmap& bm = t.bitmap;
  for (int j = 0; j < bm.height; ++j)
    for (int i = 0; i < bm.width; ++i) {
      const unsigned char a = bm.coverage[static_cast<std::size_t>(j * bm.width + i)];
      if (a) img.blend(t.x0 + i, t.y0 + j, c, a / 255.0f);
    }
}

// A box's number as painted: its text, and its centre and height in
// pixels of a picture of `ppu` pixels a unit, relative to the box's centre
// (+y down the picture). The last box's sits below its star; the face may
// move any.
struct NumberLayout {
  std::string text;
  float offsetX = 0, offsetY = 0;
  float height = 0;
};

NumberLayout numberLayout(int box, int lastBox, int ppu) {
  if (box == lastBox) return {std::to_string(box), 0, ppu * 0.24f, ppu * 0.36f};
  return {std::to_string(box), 0, 0, ppu * 0.42f};
}

NumberLayout numberLayout(const BoardFace& face, int box, int ppu) {
  NumberLayout n = numberLayout(box, static_cast<int>(face.boxes.size()), ppu);
  if (box >= 1 && static_cast<std::size_t>(box) <= face.numberPlaces.size()) {
    const NumberPlace& place = face.numberPlaces[static_cast<std::size_t>(box - 1)];
    n.offsetX += place.shift.x * ppu;
    n.offsetY -= place.shift.y * ppu;  // +z is up the picture
    n.height *= place.scale;
  }
  return n;
}

std::string format(Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4g,%.4g,%.4g", v.x, v.y, v.z);
  return buffer;
}

std::string keyOf(const BoardFace& face) {
  std::string key = fmt::format("board:{:g},{:g},{:g},{:g},{:g}:{}", face.minX, face.maxX, face.minZ, face.maxZ,
                                face.thickness, format(face.start));
  for (const Vec3& b : face.boxes) key += fmt::format(":{}", format(b));
  for (std::size_t i = 0; i < face.numberPlaces.size(); ++i) {
    const NumberPlace& p = face.numberPlaces[i];
    if (p.moved()) key += fmt::format(":{}+{:.4g},{:.4g}x{:.3g}", i + 1, p.shift.x, p.shift.y, p.scale);
  }
  return key;
}

}  // namespace

Vec4 boxColour(int box, int lastBox) {
  if (box == lastBox) return kGold;
  return box % 2 != 0 ? kCream : kMint;
}

int BoardPicture::pixelX(float x) const {
  return static_cast<int>(std::floor((x - minX) / (maxX - minX) * image.width));
}
int BoardPicture::pixelY(float z) const {
  return static_cast<int>(std::floor((maxZ - z) / (maxZ - minZ) * image.height));
}

NumberArea numberArea(const BoardFace& face, int box) {
  const Vec3 c = face.boxes.at(static_cast<std::size_t>(box - 1));
  // Measured on the glyphs' own pixels at the texture's resolution; a
  // missing font leaves the area a two-digit number would take.
  constexpr int ppu = kPicturePixelsPerUnit;
  const NumberLayout n = numberLayout(face, box, ppu);
  const TextPlacement t = placeText(n.text, n.offsetX, n.offsetY, n.height);
  int minX = t.bitmap.width, maxX = -1, minY = t.bitmap.height, maxY = -1;
  for (int j = 0; j < t.bitmap.height; ++j)
    for (int i = 0; i < t.bitmap.width; ++i) {
      if (t.bitmap.coverage[static_cast<std::size_t>(j * t.bitmap.width + i)] < 32) continue;
      minX = std::min(minX, i);
      maxX = std::max(maxX, i);
      minY = std::min(minY, j);
      maxY = std::max(maxY, j);
    }
  if (maxX < 0) {
    const float x = c.x + n.offsetX / ppu, z = c.z - n.offsetY / ppu, s = n.height / (ppu * 0.42f);
    return {x - 0.24f * s, x + 0.24f * s, z - 0.15f * s, z + 0.15f * s};
  }
  // A pixel more all round: the box's pixels, and the text's with them,
  // round to the picture's grid.
  const float unit = 1.0f / ppu;
  return {c.x + (t.x0 + minX - 1) * unit, c.x + (t.x0 + maxX + 2) * unit, c.z - (t.y0 + maxY + 2) * unit,
          c.z - (t.y0 + minY - 1) * unit};
}

BoardPicture boardPicture(const BoardFace& face, int ppu) {
  BoardPicture p;
  p.minX = face.minX;
  p.maxX = face.maxX;
  p.minZ = face.minZ;
  p.maxZ = face.maxZ;
  const int lastBox = static_cast<int>(face.boxes.size());
  p.image.width = static_cast<int>(std::lround((p.maxX - p.minX) * ppu));
  p.image.height = static_cast<int>(std::lround((p.maxZ - p.minZ) * ppu));
  p.image.rgba.assign(static_cast<std::size_t>(p.image.width * p.image.height * 4), 255);
  fillRect(p.image, 0, 0, p.image.width, p.image.height, kMargin);
  const int bevel = std::max(1, ppu / 32);
  for (int box = 1; box <= lastBox; ++box) {
    const Vec3 c = face.boxes[static_cast<std::size_t>(box - 1)];
    const int x0 = p.pixelX(c.x - 0.5f), x1 = p.pixelX(c.x + 0.5f);
    const int y0 = p.pixelY(c.z + 0.5f), y1 = p.pixelY(c.z - 0.5f);
    const Vec4 colour = boxColour(box, lastBox);
    // A darker edge all round, lighter on the lit top-left: a slight bevel
    // that keeps the alternation readable under shadow.
    fillRect(p.image, x0, y0, x1, y1, darker(colour, 0.82f));
    fillRect(p.image, x0, y0, x1 - bevel, y1 - bevel, Vec4(glm::min(Vec3(colour) * 1.06f, Vec3(1)), 1));
    fillRect(p.image, x0 + bevel, y0 + bevel, x1 - bevel, y1 - bevel, colour);
    const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    if (box == lastBox) {
      // The star above, the number below: the middle of the box stays gold.
      fillShape(p.image, x0, y0, x1, y1, hexColor(0xFFF6D5), [&](float px, float py) {
        return insideStar(px, py, cx, cy - ppu * 0.24f, ppu * 0.2f, ppu * 0.085f);
      });
    }
    const NumberLayout n = numberLayout(face, box, ppu);
    drawText(p.image, n.text, cx + n.offsetX, cy + n.offsetY, n.height, kNumberColour);
  }
  // The start square: a white disc with a ring.
  const Vec3 s = face.start;
  const float sx = p.pixelX(s.x) + 0.5f, sy = p.pixelY(s.z) + 0.5f;
  const float r = ppu * 0.42f;
  const int bx0 = static_cast<int>(sx - r) - 1, bx1 = static_cast<int>(sx + r) + 2;
  const int by0 = static_cast<int>(sy - r) - 1, by1 = static_cast<int>(sy + r) + 2;
  fillShape(p.image, bx0, by0, bx1, by1, hexColor(0x6B4226), [&](float px, float py) {
    return std::hypot(px - sx, py - sy) <= r;
  });
  fillShape(p.image, bx0, by0, bx1, by1, hexColor(0xFFFFFF), [&](float px, float py) {
    return std::hypot(px - sx, py - sy) <= r * 0.86f;
  });
  drawText(p.image, "START", sx, sy, ppu * 0.2f, kNumberColour);
  return p;
}

std::shared_ptr<const Texture> boardTexture(const BoardFace& face) {
  // Painted when first drawn: sharp at the overview.
  auto texture = std::make_shared<Texture>();
  texture->key = "picture:" + keyOf(face);
  texture->paint = [face] { return boardPicture(face, kPicturePixelsPerUnit).image; };
  return texture;
}

MeshData boardSlab(const BoardFace& face) {
  MeshData m;
  const float x0 = face.minX, x1 = face.maxX;
  const float z0 = face.minZ, z1 = face.maxZ;
  const float y0 = -face.thickness, y1 = 0;
  // The top: uv follows the picture (v from the top row down).
  m.quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, Vec4(1));
  m.vertices[0].uv = {0, 0};
  m.vertices[1].uv = {1, 0};
  m.vertices[2].uv = {1, 1};
  m.vertices[3].uv = {0, 1};
  MeshData sides;
  sides.quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, kSlabSide);
  sides.quad({x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, kSlabSide);
  sides.quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, kSlabSide);
  sides.quad({x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, kSlabSide);
  // A texture coordinate outside the picture marks the untextured parts.
  for (auto& v : sides.vertices) v.uv = {-1, -1};
  m.append(sides);
  m.texture = boardTexture(face);
  return m;
}

MeshData boardRimWall(Vec3 colliderSize, float slabThickness, Vec4 color) {
  // The physical wall is tall enough to keep a bouncing die in; drawn, it
  // stands a little above the boxes, its foot at the slab's bottom.
  const float height = slabThickness + 0.25f;
  const float bottom = -colliderSize.y / 2;
  MeshData b = box({colliderSize.x, height, colliderSize.z}, color);
  MeshData out;
  out.append(b, glm::translate(Mat4(1), Vec3(0, bottom + height / 2, 0)));
  return out;
}

Mesh boardRimModel(Vec3 colliderSize, float slabThickness) {
  return Mesh::lazy(fmt::format("rim:{}:{:g}", format(colliderSize), slabThickness),
                    [=] { return boardRimWall(colliderSize, slabThickness, hexColor(0x6B4226)); });
}

MeshData ladderMesh(Vec3 foot, Vec3 top, float halfWidth) {
  MeshData m;
  foot.y = top.y = kLadderHeight;
  const Vec3 along = top - foot;
  const float length = glm::length(along);
  if (length <= 0) return m;
  const Vec3 dir = along / length;
  const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir)) * halfWidth;
  m.append(rod(foot + side, top + side, kLadderRailRadius, kRail));
  m.append(rod(foot - side, top - side, kLadderRailRadius, kRail));
  const int rungs = std::max(1, static_cast<int>(length / 0.35f));
  for (int i = 0; i <= rungs; ++i) {
    const Vec3 at = foot + along * (static_cast<float>(i) / rungs);
    m.append(rod(at - side, at + side, kLadderRungRadius, kRung));
  }
  return m;
}

Vec4 snakeColour(int index) {
  static const std::uint32_t colours[] = {0xD7263D, 0x2E86AB, 0xF49D37, 0x8E44AD,
                                          0x3BB273, 0xE84855, 0x1B998B, 0xC5283D};
  return hexColor(colours[static_cast<std::size_t>(index) % 8]);
}

MeshData snakeMesh(const std::vector<Vec3>& line, int index) {
  MeshData m;
  if (line.size() < 3) return m;
  const Vec4 colour = snakeColour(index);
  const Vec4 band = darker(colour, 0.6f);
  std::vector<Vec3> points = line;
  std::vector<float> radii;
  std::vector<Vec4> colours;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    radii.push_back(snakeRadius(static_cast<float>(i) / static_cast<float>(n - 1)));
    colours.push_back((i / 2) % 2 == 0 ? colour : band);
  }
  // Each ring rests on the boxes.
  for (std::size_t i = 0; i < n; ++i) points[i].y = radii[i] + 0.01f;
  m = tube(points, radii, colours, 10);
  // The head, a little flattened, with two white eyes and black pupils and a
  // forked tongue pointing away from the body.
  const Vec3 head = Vec3(points.front().x, kSnakeHeadHeight, points.front().z);
  Vec3 lead = points.front() - points[2];
  lead.y = 0;
  const Vec3 forward = glm::length(lead) > 0 ? glm::normalize(lead) : Vec3(1, 0, 0);
  const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), forward));
  const float r = kSnakeHeadRadius;
  m.append(sphere(r, colour, 12, 8), glm::scale(glm::translate(Mat4(1), head), Vec3(1, 0.7f, 1)));
  for (float s : {-1.0f, 1.0f}) {
    const Vec3 eye = head + side * (r * 0.47f * s) + forward * (r * 0.41f) + Vec3(0, r * 0.53f, 0);
    m.append(sphere(r * 0.29f, Vec4(1), 8, 6), glm::translate(Mat4(1), eye));
    m.append(sphere(r * 0.15f, hexColor(0x111111), 6, 4),
             glm::translate(Mat4(1), eye + Vec3(0, r * 0.2f, 0) + forward * (r * 0.09f)));
  }
  // The tongue, out to kSnakeTongueLength from the head's centre.
  const float l = kSnakeTongueLength;
  const Vec3 tongue = head + forward * (l * 0.5f);
  const Vec3 fork = head + forward * (l * 0.83f);
  const Vec4 red = hexColor(0xC0102A);
  m.append(rod(tongue, fork, 0.012f, red, 4));
  m.append(rod(fork, head + forward * l + side * 0.04f, 0.01f, red, 4));
  m.append(rod(fork, head + forward * l - side * 0.04f, 0.01f, red, 4));
  return m;
}

MeshData tableMesh(Vec3 centre, Vec2 reach, float top) {
  MeshData m;
  // Planks along x over a darker underside that shows in the seams; their
  // shades differ a little, as boards of one wood do. The planks come
  // first: drawn in this order, the underside is shaded only in the seams
  // and not again under every plank.
  const float x0 = centre.x - reach.x, x1 = centre.x + reach.x;
  const float z0 = centre.z - reach.y, z1 = centre.z + reach.y;
  constexpr float kPlank = 1.6f, kSeam = 0.04f;
  constexpr float kShades[] = {1.0f, 0.95f, 1.03f, 0.97f, 1.01f, 0.94f};
  int i = 0;
  for (float z = z0; z < z1; z += kPlank, ++i) {
    const float a = z + kSeam / 2, b = std::min(z1, z + kPlank) - kSeam / 2;
    const Vec4 shade = Vec4(glm::min(Vec3(kTableColour) * kShades[i % 6], Vec3(1)), 1);
    m.quad({x0, top, b}, {x1, top, b}, {x1, top, a}, {x0, top, a}, shade);
  }
  m.quad({x0, top - 0.01f, z1}, {x1, top - 0.01f, z1}, {x1, top - 0.01f, z0}, {x0, top - 0.01f, z0},
         darker(kTableColour, 0.78f));
  for (auto& v : m.vertices) v.uv = {-1, -1};
  return m;
}

Mesh tableModel(Vec3 centre, Vec2 reach, float top) {
  return Mesh::lazy(fmt::format("table:{}:{:g},{:g}:{:g}", format(centre), reach.x, reach.y, top),
                    [=] { return tableMesh(centre, reach, top); });
}

MeshData biteBurst(Vec4 color) {
  MeshData m;
  // A ring of spikes around a flash.
  m.append(sphere(0.18f, Vec4(1, 1, 0.75f, 1), 10, 6), glm::scale(glm::translate(Mat4(1), Vec3(0, 0.2f, 0)), Vec3(1, 0.6f, 1)));
  for (int i = 0; i < 10; ++i) {
    const float a = i * 2 * kPi / 10;
    m.append(cone(0.05f, 0.35f, color, 6), glm::translate(Mat4(1), Vec3(0, 0.15f, 0)) * glm::rotate(Mat4(1), a, Vec3(0, 1, 0)) *
                 glm::rotate(Mat4(1), glm::radians(-70.0f), Vec3(0, 0, 1)));
  }
  return m;
}

Mesh biteBurstModel() {
  return Mesh::lazy("biteBurst", [] { return biteBurst(Vec4(1)); });
}

MeshData tokenBase() {
  MeshData base = cylinder(kTokenBaseRadius, 0.04f, Vec4(1), 40);
  // A thin dark edge around the colour, so that the puck stands apart from
  // a box of a similar shade.
  MeshData edge = cylinder(kTokenBaseRadius + 0.02f, 0.03f, Vec4(0.15f, 0.15f, 0.15f, 1), 40);
  base.append(edge);
  return base;
}

Mesh tokenBaseModel() {
  return Mesh::lazy("tokenBase", [] { return tokenBase(); });
}

}  // namespace models
