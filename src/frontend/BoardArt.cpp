/*
 * Paints the board's picture in memory and builds the meshes around it: slab, rim walls, ladders
 * and snakes. The picture and the top of the slab share the same layout bounds, and pixelX and
 * pixelY flip z the same way the slab's texture coordinates do, so painted boxes land on their
 * world positions. linksFromTable reads the ladders and snakes out of the game's own table, and
 * ladderMesh and snakeMesh place each link with the same positionOf that places the boxes. The
 * meshes are returned by value, and no call depends on an earlier one.
 */
#include "frontend/BoardArt.h"

#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "frontend/Font.h"
#include "platform/log/Log.h"
#include "scenes/BoardLayout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <map>

using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

namespace layout = scenes::board;

constexpr float kPi = 3.14159265358979f;
const Vec4 kCream = hexColor(0xF6E7C1);
const Vec4 kMint = hexColor(0x7FC8A9);
const Vec4 kGold = hexColor(0xF2C14E);
const Vec4 kMargin = hexColor(0xE4CFA0);
const Vec4 kSlabSide = hexColor(0xC9A66B);
const Vec4 kRail = hexColor(0xA0522D);
const Vec4 kRung = hexColor(0xC68642);

Vec4 darker(Vec4 c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

// Overwrites pixels instead of blending. The right and bottom edges are exclusive, so rectangles
// that share an edge do not overlap, and parts outside the image are clipped.
void fillRect(Image& img, int x0, int y0, int x1, int y1, Vec4 c) {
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
void fillShape(Image& img, int x0, int y0, int x1, int y1, Vec4 c, Inside inside) {
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) hits += inside(x + (sx + 0.5f) / 3, y + (sy + 0.5f) / 3) ? 1 : 0;
      // Nine sample points per pixel, at 1/6, 1/2 and 5/6 each way: a pixel with six of them
      // inside the shape is blended at 6/9, about 0.67.
      if (hits) img.blend(x, y, c, hits / 9.0f);
    }
  }
}

bool insideStar(float px, float py, float cx, float cy, float outer, float inner) {
  // Point-in-polygon over the star's ten corners.
  float xs[10], ys[10];
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    // Starts at -90 degrees and turns 36 degrees per corner. Rows count downwards, so the first
    // outer corner is the tip pointing up.
    const float a = -kPi / 2 + i * kPi / 5;
    xs[i] = cx + r * std::cos(a);
    ys[i] = cy + r * std::sin(a);
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    // Each edge crossed by a ray to the right flips the answer. A horizontal edge fails the first
    // test, which also keeps the division from meeting zero.
    if ((ys[i] > py) != (ys[j] > py) && px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i]) in = !in;
  }
  return in;
}

void drawText(Image& img, const std::string& text, float centreX, float centreY, float height, Vec4 c) {
  const TextBitmap bm = rasterise(uiFont(true), text, height);
  // The bitmap is centred by its own size, so one-digit and three-digit numbers both sit in the
  // middle.
  const int x0 = static_cast<int>(std::lround(centreX - bm.width / 2.0f));
  const int y0 = static_cast<int>(std::lround(centreY - bm.height / 2.0f));
  for (int j = 0; j < bm.height; ++j)
    for (int i = 0; i < bm.width; ++i) {
      const unsigned char a = bm.coverage[static_cast<std::size_t>(j * bm.width + i)];
      if (a) img.blend(x0 + i, y0 + j, c, a / 255.0f);
    }
}

}  // namespace

Vec4 boxColour(int box) {
  if (box == boardModel::kLastBox) return kGold;
  return box % 2 != 0 ? kCream : kMint;
}

int BoardPicture::pixelX(float x) const {
  // The left edge maps to column 0 and maxX to image.width, one past the last column, which suits
  // the exclusive right edge of fillRect.
  return static_cast<int>(std::floor((x - minX) / (maxX - minX) * image.width));
}
int BoardPicture::pixelY(float z) const {
  // Row 0 is the far edge, maxZ, so a larger z gives a smaller row.
  return static_cast<int>(std::floor((maxZ - z) / (maxZ - minZ) * image.height));
}

BoardPicture boardPicture(int ppu) {
  BoardPicture p;
  p.minX = layout::kBoardMinX;
  p.maxX = layout::kBoardMaxX;
  p.minZ = layout::kBoardMinZ;
  p.maxZ = layout::kBoardMaxZ;
  p.image.width = static_cast<int>(std::lround((p.maxX - p.minX) * ppu));
  p.image.height = static_cast<int>(std::lround((p.maxZ - p.minZ) * ppu));
  p.image.rgba.assign(static_cast<std::size_t>(p.image.width * p.image.height * 4), 255);
  fillRect(p.image, 0, 0, p.image.width, p.image.height, kMargin);
  // At least one pixel, or the bevel would vanish in small pictures: 64 pixels per unit give 2,
  // while 16 would give 0.
  const int bevel = std::max(1, ppu / 32);
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const Vec3 c = boardModel::positionOf(box);
    const int x0 = p.pixelX(c.x - 0.5f), x1 = p.pixelX(c.x + 0.5f);
    const int y0 = p.pixelY(c.z + 0.5f), y1 = p.pixelY(c.z - 0.5f);
    const Vec4 colour = boxColour(box);
    // A darker edge all round, lighter on the lit top-left: a slight bevel
    // that keeps the alternation readable under shadow.
    fillRect(p.image, x0, y0, x1, y1, darker(colour, 0.82f));
    // The order of the three fills makes the bevel. This lighter one leaves the dark colour
    // showing only on the right and bottom, and the next, inset on all sides, leaves the light one
    // only on the top and left. The minimum keeps the brightened channels within 1.
    fillRect(p.image, x0, y0, x1 - bevel, y1 - bevel, Vec4(glm::min(Vec3(colour) * 1.06f, Vec3(1)), 1));
    fillRect(p.image, x0 + bevel, y0 + bevel, x1 - bevel, y1 - bevel, colour);
    const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    if (box == boardModel::kLastBox) {
      // The star above, the number below: the middle of the box stays gold.
      fillShape(p.image, x0, y0, x1, y1, hexColor(0xFFF6D5), [&](float px, float py) {
        // Smaller y is higher up. The star reaches from 0.04 to 0.44 of a box above the centre, so
        // it stays inside the box's half of 0.5.
        return insideStar(px, py, cx, cy - ppu * 0.24f, ppu * 0.2f, ppu * 0.085f);
      });
      drawText(p.image, std::to_string(box), cx, cy + ppu * 0.24f, ppu * 0.36f, kNumberColour);
      continue;
    }
    drawText(p.image, std::to_string(box), cx, cy, ppu * 0.42f, kNumberColour);
  }
  // The start square: a white disc with a ring.
  const Vec3 s = boardModel::positionOf(0);
  // Half a pixel is added because fillShape samples inside pixels, so the disc is centred on the
  // middle of its pixel.
  const float sx = p.pixelX(s.x) + 0.5f, sy = p.pixelY(s.z) + 0.5f;
  const float r = ppu * 0.42f;
  // The extra pixels make up for truncation and the exclusive far edge, so the rim is not cut off.
  const int bx0 = static_cast<int>(sx - r) - 1, bx1 = static_cast<int>(sx + r) + 2;
  const int by0 = static_cast<int>(sy - r) - 1, by1 = static_cast<int>(sy + r) + 2;
  fillShape(p.image, bx0, by0, bx1, by1, hexColor(0x6B4226), [&](float px, float py) {
    return std::hypot(px - sx, py - sy) <= r;
  });
  // Painted over the brown disc at 86% of its radius, leaving a brown ring: at 100 pixels per unit
  // the radii are 42 and about 36.
  fillShape(p.image, bx0, by0, bx1, by1, hexColor(0xFFFFFF), [&](float px, float py) {
    return std::hypot(px - sx, py - sy) <= r * 0.86f;
  });
  drawText(p.image, "START", sx, sy, ppu * 0.2f, kNumberColour);
  return p;
}

Mesh boardSlab() {
  Mesh m;
  const float x0 = layout::kBoardMinX, x1 = layout::kBoardMaxX;
  const float z0 = layout::kBoardMinZ, z1 = layout::kBoardMaxZ;
  const float y0 = -layout::kBoardThickness, y1 = 0;
  // The top: uv follows the picture (v from the top row down).
  m.quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, Vec4(1));
  // Indices 0 to 3 are the top's corners only while it is the first quad in the mesh. The corners
  // at z1 get v = 0 because the picture's first row is maxZ.
  m.vertices[0].uv = {0, 0};
  m.vertices[1].uv = {1, 0};
  m.vertices[2].uv = {1, 1};
  m.vertices[3].uv = {0, 1};
  // Built apart from the top so that the loop below can mark every side vertex without touching
  // the top's coordinates.
  Mesh sides;
  sides.quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, kSlabSide);
  sides.quad({x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, kSlabSide);
  sides.quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, kSlabSide);
  sides.quad({x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, kSlabSide);
  // A texture coordinate outside the picture marks the untextured parts.
  for (auto& v : sides.vertices) v.uv = {-1, -1};
  m.append(sides);
  m.textured = true;
  return m;
}

Mesh boardRimWall(Vec3 colliderSize, Vec4 color) {
  // The physical wall is tall enough to keep a bouncing die in; drawn, it
  // stands a little above the boxes, its foot at the slab's bottom.
  const float height = layout::kBoardThickness + 0.25f;
  // The mesh is placed relative to the collider's centre. For a collider 4 high, the bottom is -2,
  // and a wall 0.45 high is centred at -2 + 0.225 = -1.775.
  const float bottom = -colliderSize.y / 2;
  Mesh b = box({colliderSize.x, height, colliderSize.z}, color);
  Mesh out;
  out.append(b, glm::translate(s3d::Mat4(1), Vec3(0, bottom + height / 2, 0)));
  return out;
}

std::vector<BoardLink> linksFromTable(const std::function<std::optional<int>(const std::string&)>& markerBox) {
  std::vector<BoardLink> links;
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const std::string entry = GameConfi::checkForLadderOrSnake(boardModel::columnOf(box), boardModel::rowOf(box));
    if (entry.empty()) continue;
    BoardLink link;
    link.entry = entry;
    link.from = box;
    link.ladder = entry.starts_with("ladder");
    if (!link.ladder && !entry.starts_with("snake")) {
      s3d::log::warn("board drawing: the table's entry \"{}\" at box {} is neither a ladder nor a snake", entry, box);
      continue;
    }
    int to = 0;
    // A marker's box takes precedence over the number in the name, and is not replaced by it even
    // if out of range. An empty markerBox function is allowed and means no markers.
    if (const std::optional<int> marker = markerBox ? markerBox(entry) : std::nullopt) {
      to = *marker;
    } else if (const auto underscore = entry.rfind('_'); underscore != std::string::npos) {
      const std::string digits = entry.substr(underscore + 1);
      const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), to);
      // The whole tail must be a number: "snake_12" gives 12, but "snake_1x" would parse as 1 and
      // is set back to 0, which the range check below rejects. A number too large for int ends the
      // same way.
      if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) to = 0;
    }
    // Refusing a link to its own box also spares the mesh builders a link of no length.
    if (to < 1 || to > boardModel::kLastBox || to == box) {
      s3d::log::warn("board drawing: the table's entry \"{}\" at box {} leads to no box", entry, box);
      continue;
    }
    link.to = to;
    links.push_back(link);
  }
  return links;
}

Mesh ladderMesh(const BoardLink& link) {
  Mesh m;
  const Vec3 foot = boardModel::positionOf(link.from, 0.06f);
  const Vec3 top = boardModel::positionOf(link.to, 0.06f);
  const Vec3 along = top - foot;
  const float length = glm::length(along);
  // Guards the division below; such a link yields an empty mesh.
  if (length <= 0) return m;
  const Vec3 dir = along / length;
  // Lies flat and at right angles to the ladder. Rails at plus and minus 0.2 stand 0.4 apart.
  const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir)) * 0.2f;
  m.append(rod(foot + side, top + side, 0.045f, kRail));
  m.append(rod(foot - side, top - side, 0.045f, kRail));
  // This counts gaps, so the loop draws one rung more: length 3.6 gives 10 gaps of 0.36 and 11
  // rungs. At least one gap keeps the division in the loop valid.
  const int rungs = std::max(1, static_cast<int>(length / 0.35f));
  for (int i = 0; i <= rungs; ++i) {
    const Vec3 at = foot + along * (static_cast<float>(i) / rungs);
    m.append(rod(at - side, at + side, 0.03f, kRung));
  }
  return m;
}

Vec4 snakeColour(int index) {
  static const std::uint32_t colours[] = {0xD7263D, 0x2E86AB, 0xF49D37, 0x8E44AD,
                                          0x3BB273, 0xE84855, 0x1B998B, 0xC5283D};
  // Snakes past the eighth reuse the colours from the start: index 8 looks like index 0.
  return hexColor(colours[static_cast<std::size_t>(index) % 8]);
}

namespace {

// The snake's centre line: an S through two points pushed sideways, from the
// head (the box a token lands on) to the tail.
std::vector<Vec3> snakeCurve(const BoardLink& link) {
  const Vec3 head = boardModel::positionOf(link.from, 0.1f);
  const Vec3 tail = boardModel::positionOf(link.to, 0.1f);
  const Vec3 along = tail - head;
  const float length = glm::length(along);
  // A zero vector cannot be normalised, so a curve of no length gets a fixed sideways direction.
  Vec3 side = length > 0 ? glm::normalize(glm::cross(Vec3(0, 1, 0), along)) : Vec3(1, 0, 0);
  // Longer snakes swing wider, up to a limit: length 2 gives 0.44, and from about 5.8 on it stays
  // at 0.9.
  const float sway = std::min(0.9f, 0.12f * length + 0.2f);
  std::vector<Vec3> points;
  // At least 12 segments, hence 13 points. snakeMesh relies on this when it reads points[2] and
  // divides by n - 1.
  const int n = std::max(12, static_cast<int>(length * 8));
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / n;
    // One full sine wave is zero at both ends and in the middle, so the curve starts and ends
    // exactly on its boxes and bends to one side, then the other.
    points.push_back(head + along * t + side * (sway * std::sin(t * 2 * kPi)));
  }
  return points;
}

}  // namespace

Vec3 snakeHead(const BoardLink& link) { return snakeCurve(link).front(); }

Mesh snakeMesh(const BoardLink& link, int index) {
  const Vec4 colour = snakeColour(index);
  const Vec4 band = darker(colour, 0.6f);
  std::vector<Vec3> points = snakeCurve(link);
  std::vector<float> radii;
  std::vector<Vec4> colours;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Runs from 0 at the head to 1 at the tail. The radius starts at 0.10, swells to about 0.146
    // near t = 0.06 and ends at 0.05.
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    // Wider behind the head, tapering to the tail.
    radii.push_back(0.05f + 0.1f * std::pow(1 - t, 0.7f) * std::min(1.0f, t * 8 + 0.5f));
    // Bands are two points wide: points 0 and 1 take the main colour, 2 and 3 the dark one, and so
    // on.
    colours.push_back((i / 2) % 2 == 0 ? colour : band);
  }
  // Each ring rests on the boxes.
  for (std::size_t i = 0; i < n; ++i) points[i].y = radii[i] + 0.01f;
  // The three lists run in parallel, one radius and one colour for each point.
  Mesh m = tube(points, radii, colours, 10);
  // The head, a little flattened, with two white eyes and black pupils and a
  // forked tongue pointing away from the body.
  const Vec3 head = Vec3(points.front().x, 0.13f, points.front().z);
  // Points from the third curve point to the first, out of the snouth's end. The height is dropped
  // because the rings rest at different heights, which would tilt the eyes and tongue.
  Vec3 lead = points.front() - points[2];
  lead.y = 0;
  const Vec3 forward = glm::normalize(lead);
  const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), forward));
  // The scale acts first, about the sphere's own centre, and the move second. Flattened to a
  // half-height of 0.119 and centred at 0.13, the head just clears the boxes.
  m.append(sphere(0.17f, colour, 12, 8), glm::scale(glm::translate(s3d::Mat4(1), head), Vec3(1, 0.7f, 1)));
  for (float s : {-1.0f, 1.0f}) {
    const Vec3 eye = head + side * (0.08f * s) + forward * 0.07f + Vec3(0, 0.09f, 0);
    m.append(sphere(0.05f, Vec4(1), 8, 6), glm::translate(s3d::Mat4(1), eye));
    // Shifted up and forward by about 0.038, the pupil of radius 0.025 reaches past the eye's
    // 0.05; at the eye's centre it would be hidden inside.
    m.append(sphere(0.025f, hexColor(0x111111), 6, 4), glm::translate(s3d::Mat4(1), eye + Vec3(0, 0.035f, 0) + forward * 0.015f));
  }
  // Starts at 0.16, just inside the head's radius of 0.17, so no gap shows between them.
  const Vec3 tongue = head + forward * 0.16f;
  const Vec4 red = hexColor(0xC0102A);
  m.append(rod(tongue, tongue + forward * 0.12f, 0.012f, red, 4));
  m.append(rod(tongue + forward * 0.12f, tongue + forward * 0.18f + side * 0.04f, 0.01f, red, 4));
  m.append(rod(tongue + forward * 0.12f, tongue + forward * 0.18f - side * 0.04f, 0.01f, red, 4));
  return m;
}

}  // namespace frontend
