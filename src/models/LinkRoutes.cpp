#include "models/LinkRoutes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

using namespace s3d;

namespace models {
namespace {

constexpr float kHalfTurn = 3.14159265358979f;  // radians
// How far a link keeps from a number's ink, as the overview sees it: the
// hard margin reads as a gap of a pixel or two in a small window, the soft
// one is only preferred.
constexpr float kHardMargin = 0.06f;
// A ladder's rails are thin and straight, and may pass a little nearer.
constexpr float kLadderMargin = 0.045f;
constexpr float kSoftMargin = 0.1f;
// Where an end may lie in its box, as offsets from the box's centre: a
// snake's anywhere, a ladder's clearly inside, its rung across the box.
constexpr float kSnakeEndReach = 0.35f;
constexpr float kLadderEndReach = 0.3f;
constexpr int kEndSteps = 5;
// How small a moved number may be drawn: read in a small window still.
constexpr float kSmallestNumber = 0.7f;
// The points of a snake's line (about eight a unit) that may lie on other
// links: enough to cross one ladder or snake at about a right angle.
constexpr int kCrossingPoints = 6;

Vec2 flat(Vec3 p) { return {p.x, p.z}; }

struct Rect {
  float minX, maxX, minZ, maxZ;
  int box;
};

float distanceToRect(Vec2 p, const Rect& r) {
  const float dx = std::max({r.minX - p.x, 0.0f, p.x - r.maxX});
  const float dz = std::max({r.minZ - p.y, 0.0f, p.y - r.maxZ});
  return std::sqrt(dx * dx + dz * dz);
}

// A straight ladder's footprint, an oriented rectangle, against a number's
// rectangle grown by a margin (the separating axis test).
bool overlaps(Vec2 centre, Vec2 along, Vec2 across, float halfLength, float halfWidth, const Rect& r, float margin) {
  const Vec2 b{(r.minX + r.maxX) / 2, (r.minZ + r.maxZ) / 2};
  const float ex = (r.maxX - r.minX) / 2 + margin, ez = (r.maxZ - r.minZ) / 2 + margin;
  const Vec2 d = centre - b;
  if (std::abs(d.x) > ex + halfLength * std::abs(along.x) + halfWidth * std::abs(across.x)) return false;
  if (std::abs(d.y) > ez + halfLength * std::abs(along.y) + halfWidth * std::abs(across.y)) return false;
  if (std::abs(glm::dot(d, along)) > halfLength + ex * std::abs(along.x) + ez * std::abs(along.y)) return false;
  if (std::abs(glm::dot(d, across)) > halfWidth + ex * std::abs(across.x) + ez * std::abs(across.y)) return false;
  return true;
}

std::vector<Vec2> endOffsets(float reach) {
  std::vector<Vec2> out;
  const float step = 2 * reach / (kEndSteps - 1);
  for (int i = 0; i < kEndSteps; ++i)
    for (int j = 0; j < kEndSteps; ++j) out.push_back({-reach + i * step, -reach + j * step});
  return out;
}

// Cells of the board already taken by a link laid before, grown by the
// widest snake, so that a later snake's centre line keeps out of them.
class Occupancy {
 public:
  explicit Occupancy(const BoardFace& face)
      : minX_(face.minX), minZ_(face.minZ),
        width_(static_cast<int>(std::ceil((face.maxX - face.minX) / kCell)) + 1),
        height_(static_cast<int>(std::ceil((face.maxZ - face.minZ) / kCell)) + 1),
        cells_(static_cast<std::size_t>(width_ * height_), 0) {}

  // Every cell whose centre lies within `reach` of the segment.
  void mark(Vec2 a, Vec2 b, float reach) {
    const float grow = reach + snakeRadius(0.06f) + 0.03f;
    const int x0 = cellX(std::min(a.x, b.x) - grow), x1 = cellX(std::max(a.x, b.x) + grow);
    const int z0 = cellZ(std::min(a.y, b.y) - grow), z1 = cellZ(std::max(a.y, b.y) + grow);
    const Vec2 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    for (int z = std::max(0, z0); z <= std::min(height_ - 1, z1); ++z)
      for (int x = std::max(0, x0); x <= std::min(width_ - 1, x1); ++x) {
        const Vec2 c{minX_ + (x + 0.5f) * kCell, minZ_ + (z + 0.5f) * kCell};
        const float t = length2 > 0 ? std::clamp(glm::dot(c - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
        if (glm::length(c - (a + ab * t)) <= grow) cells_[static_cast<std::size_t>(z * width_ + x)] = 1;
      }
  }
  bool taken(Vec2 p) const {
    const int x = cellX(p.x), z = cellZ(p.y);
    if (x < 0 || z < 0 || x >= width_ || z >= height_) return false;
    return cells_[static_cast<std::size_t>(z * width_ + x)] != 0;
  }

 private:
  static constexpr float kCell = 0.05f;
  int cellX(float x) const { return static_cast<int>(std::floor((x - minX_) / kCell)); }
  int cellZ(float z) const { return static_cast<int>(std::floor((z - minZ_) / kCell)); }
  float minX_, minZ_;
  int width_, height_;
  std::vector<unsigned char> cells_;
};

class Router {
 public:
  Router(const BoardFace& face, Vec3 eye, const std::vector<NumberArea>& keepClear)
      : face_(face), eye_(eye), occupancy_(face) {
    for (const NumberArea& a : keepClear) keepClear_.push_back({a.minX, a.maxX, a.minZ, a.maxZ, 0});
    for (int box = 1; box <= static_cast<int>(face.boxes.size()); ++box) {
      const NumberArea a = numberArea(face, box);
      numbers_.push_back({a.minX, a.maxX, a.minZ, a.maxZ, box});
    }
    // The numbers by the whole unit their box's centre rounds to.
    cellMinX_ = static_cast<int>(std::floor(face.minX)) - 1;
    cellMinZ_ = static_cast<int>(std::floor(face.minZ)) - 1;
    cellsX_ = static_cast<int>(std::ceil(face.maxX)) + 2 - cellMinX_;
    cellsZ_ = static_cast<int>(std::ceil(face.maxZ)) + 2 - cellMinZ_;
    byCell_.resize(static_cast<std::size_t>(cellsX_ * cellsZ_));
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      const Vec3 c = face.boxes[i];
      const int x = static_cast<int>(std::lround(c.x)) - cellMinX_, z = static_cast<int>(std::lround(c.z)) - cellMinZ_;
      if (x >= 0 && z >= 0 && x < cellsX_ && z < cellsZ_) byCell_[static_cast<std::size_t>(z * cellsX_ + x)].push_back(i);
    }
    places_ = face.numberPlaces;
    places_.resize(numbers_.size());
    boxesMin_ = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    boxesMax_ = -boxesMin_;
    for (const Vec3& b : face.boxes) {
      boxesMin_ = glm::min(boxesMin_, flat(b) - Vec2(0.5f));
      boxesMax_ = glm::max(boxesMax_, flat(b) + Vec2(0.5f));
    }
  }

  LinkRoute ladder(const LinkEnds& link) {
    const float top = kLadderHeight + kLadderRailRadius;
    const float scale = seenScale(top, eye_);
    float best = std::numeric_limits<float>::max();
    LinkRoute route{true, {link.from, link.to}, kLadderHalfWidth};
    Footprint footprint;
    std::vector<int> routeCovers;
    const int fromBox = boxOf(link.from), toBox = boxOf(link.to);
    Vec2 bestFoot{0, 0}, bestTop{0, 0};
    auto tryLadder = [&](float width, Vec2 fo, Vec2 to) {
      const Vec3 foot = link.from + Vec3(fo.x, 0, fo.y);
      const Vec3 head = link.to + Vec3(to.x, 0, to.y);
      const Vec2 a = seenOnBoard(foot + Vec3(0, top, 0), eye_), b = seenOnBoard(head + Vec3(0, top, 0), eye_);
      const float length = glm::length(b - a);
      if (length <= 0) return;
      const Vec2 along = (b - a) / length, across{-along.y, along.x};
      const float halfLength = length * 0.5f + kLadderRungRadius * scale;
      const Vec2 centre = (a + b) * 0.5f;
      const float halfWidth = (width + kLadderRailRadius) * scale;
      // Preferred: ends near the middle of their boxes, and the full width.
      float cost = 0.5f * (glm::length(fo) + glm::length(to)) + 400 * (kLadderHalfWidth - width);
      std::vector<int> covered;
      const float reach = halfWidth + kSoftMargin + kLadderRungRadius;
      const Vec2 low = glm::min(a, b) - Vec2(reach), high = glm::max(a, b) + Vec2(reach);
      for (const Rect& r : numbers_) {
        if (r.maxX < low.x || r.minX > high.x || r.maxZ < low.y || r.minZ > high.y) continue;
        if (!overlaps(centre, along, across, halfLength, halfWidth, r, kSoftMargin)) continue;
        if (overlaps(centre, along, across, halfLength, halfWidth, r, kLadderMargin)) {
          // A number the ladder crosses may move aside in its box, where
          // there is room; a token lands on the ends' boxes, and their
          // numbers had better stay where they are.
          const bool end = r.box == fromBox || r.box == toBox;
          const float room = roomBeside(r, Footprint{centre, along, across, halfLength, halfWidth});
          cost += room > 0 ? (end ? 300.0f : 100.0f) + 500 * (1 - room) : (end ? 1e6f : 1000.0f);
          covered.push_back(r.box);
        } else {
          cost += 5;
        }
        if (cost >= best) return;
      }
      if (cost < best) {
        best = cost;
        route.line = {foot, head};
        route.halfWidth = width;
        bestFoot = fo;
        bestTop = to;
        footprint = {centre, along, across, halfLength, halfWidth};
        routeCovers = covered;
      }
    };
    // Every pair of ends on a coarse grid, at each width (narrower where that
    // lets the numbers it crosses stay larger), then the best pair's ends
    // nudged on a finer one.
    const std::vector<Vec2> offsets = endOffsets(kLadderEndReach);
    constexpr float kWidths[] = {kLadderHalfWidth, kLadderHalfWidth * 0.8f, kLadderHalfWidth * 0.65f};
    for (const float width : kWidths)
      for (const Vec2& fo : offsets)
        for (const Vec2& to : offsets) tryLadder(width, fo, to);
    const Vec2 coarseFoot = bestFoot, coarseTop = bestTop;
    const float nudge = kLadderEndReach / (kEndSteps - 1);  // half a step of the grid
    for (const float width : kWidths)
      for (int i = 0; i < 81; ++i) {
        auto step = [&](int k) { return nudge * static_cast<float>(k - 1); };
        const Vec2 fo = coarseFoot + Vec2(step(i % 3), step(i / 3 % 3));
        const Vec2 to = coarseTop + Vec2(step(i / 9 % 3), step(i / 27));
        if (std::max({std::abs(fo.x), std::abs(fo.y), std::abs(to.x), std::abs(to.y)}) > kLadderEndReach + 1e-4f) continue;
        tryLadder(width, fo, to);
      }
    occupancy_.mark(flat(route.line[0]), flat(route.line[1]), route.halfWidth + kLadderRailRadius);
    ladders_.push_back(footprint);
    covered_.insert(routeCovers.begin(), routeCovers.end());
    return route;
  }

  // Moves each number a ladder covers to the nearest place in its box
  // clear of every ladder, smaller only where it must be; answers each
  // box's place.
  std::vector<NumberPlace> moveCoveredNumbers() {
    for (const int box : std::set<int>(covered_)) {
      Rect& number = numbers_[static_cast<std::size_t>(box - 1)];
      float best = std::numeric_limits<float>::max();
      NumberPlace place;
      Rect placed = number;
      const float scaled = places_[static_cast<std::size_t>(box - 1)].scale;
      placesInBox(number, 0.02f, [&](const NumberPlace& p, const Rect& moved) {
        // Never smaller than the smallest size in all.
        if (p.scale * scaled < kSmallestNumber - 1e-4f) return true;
        float cost = glm::length(p.shift) + 3 * (1 - p.scale);
        for (const Rect& r : keepClear_) {
          if (r.maxX + kHardMargin > moved.minX && r.minX - kHardMargin < moved.maxX && r.maxZ + kHardMargin > moved.minZ &&
              r.minZ - kHardMargin < moved.maxZ) {
            cost += 1000;
          }
        }
        for (const Disc& d : snakeDiscs_) {
          if (distanceToRect(d.centre, moved) < d.radius + kHardMargin) cost += 1000;
        }
        for (const Footprint& l : ladders_) {
          if (covers(l, moved, kLadderMargin)) {
            cost += 1000;
          } else if (covers(l, moved, kSoftMargin)) {
            cost += 0.3f;
          }
        }
        if (cost < best) {
          best = cost;
          place = p;
          placed = moved;
        }
        return true;
      });
      if (best >= 1000) continue;  // nowhere clear: left where it was
      covered_.erase(box);
      number = placed;
      NumberPlace& was = places_[static_cast<std::size_t>(box - 1)];
      was.shift += place.shift;
      was.scale *= place.scale;
    }
    return places_;
  }

  std::vector<int> covered() const { return {covered_.begin(), covered_.end()}; }

 private:
  // A part of a snake as the eye sees it.
  struct Disc {
    Vec2 centre;
    float radius;
  };
  // A ladder's footprint as the eye sees it: an oriented rectangle.
  struct Footprint {
    Vec2 centre{0, 0}, along{1, 0}, across{0, 1};
    float halfLength = 0, halfWidth = 0;
  };

  // The places a number may move to in its box, and its area there: its
  // middle moved, at its own size or a little smaller (still readable in a
  // small window). Stops when `each` answers false.
  template <class Each>
  void placesInBox(const Rect& number, float step, Each each) const {
    const Vec2 centre = flat(face_.boxes[static_cast<std::size_t>(number.box - 1)]);
    const Vec2 middle{(number.minX + number.maxX) / 2, (number.minZ + number.maxZ) / 2};
    for (const float scale : {1.0f, 0.85f, kSmallestNumber}) {
      const Vec2 half = Vec2((number.maxX - number.minX) / 2, (number.maxZ - number.minZ) / 2) * scale;
      for (float dx = -0.36f; dx <= 0.36f + 1e-4f; dx += step)
        for (float dz = -0.38f; dz <= 0.38f + 1e-4f; dz += step) {
          const Vec2 at = middle + Vec2(dx, dz);
          // Inside its own box, clear of the box's edge.
          if (std::abs(at.x - centre.x) + half.x > 0.47f || std::abs(at.y - centre.y) + half.y > 0.47f) continue;
          if (!each(NumberPlace{{dx, dz}, scale}, Rect{at.x - half.x, at.x + half.x, at.y - half.y, at.y + half.y, number.box})) {
            return;
          }
        }
    }
  }

  static bool covers(const Footprint& l, const Rect& r, float margin) {
    return overlaps(l.centre, l.along, l.across, l.halfLength, l.halfWidth, r, margin);
  }

  // The largest scale at which the number has a place in its box clear of
  // this ladder; 0 for none.
  float roomBeside(const Rect& number, const Footprint& ladder) const {
    float room = 0;
    // The sizes come largest first: the first place clear is the answer.
    placesInBox(number, 0.06f, [&](const NumberPlace& p, const Rect& moved) {
      if (!covers(ladder, moved, kLadderMargin)) room = p.scale;
      return room == 0;
    });
    return room;
  }

 public:

  LinkRoute snake(const LinkEnds& link) {
    const std::vector<Vec2> heads = clearEnds(link.from, kSnakeHeadRadius, kSnakeHeadHeight);
    const std::vector<Vec2> tails = clearEnds(link.to, snakeRadius(1), 0.02f);
    const float span = glm::length(flat(link.to - link.from));
    const float natural = std::min(0.9f, 0.12f * span + 0.2f);
    // First the best few of a family of S-curves, then the bends of each
    // moved one at a time while that helps: the numbers lie on a grid, and
    // a snake winds between them better than any one sine does. Several
    // starts, as the moves stall where a bend would have to pass over a
    // number to reach a better place.
    constexpr std::size_t kStarts = 2;
    std::vector<std::pair<float, std::vector<Vec3>>> starts;
    auto worst = [&] { return starts.size() < kStarts ? std::numeric_limits<float>::max() : starts.back().first; };
    for (const Vec2& h : heads)
      for (const Vec2& t : tails)
        for (int bends = 1; bends <= 3; ++bends)
          for (const float sway : {0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f}) {
            std::vector<Vec3> points = swayPoints(link.from + Vec3(h.x, 0, h.y), link.to + Vec3(t.x, 0, t.y), sway, bends);
            const float preference = std::abs(std::abs(sway) - natural) + 0.3f * std::abs(bends - 2);
            const float cost = score(points, preference + bendCost(points), worst());
            if (cost >= worst()) continue;
            starts.emplace_back(cost, std::move(points));
            std::sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            if (starts.size() > kStarts) starts.pop_back();
          }
    float best = std::numeric_limits<float>::max();
    std::vector<Vec3> bestPoints;
    for (auto& [first, points] : starts) {
      const float cost = refine(points, link, heads, tails);
      if (cost < best) {
        best = cost;
        bestPoints = points;
      }
    }
    if (bestPoints.empty()) bestPoints = {link.from, (link.from + link.to) * 0.5f, link.to};
    LinkRoute route{false, smooth(bestPoints)};
    std::vector<int> covers;
    coverage(route.line, 0, std::numeric_limits<float>::max(), &covers);
    covered_.insert(covers.begin(), covers.end());
    for (std::size_t i = 0; i < route.line.size(); ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(route.line.size() - 1);
      const float r = snakeRadius(t);
      snakeDiscs_.push_back({seenOnBoard(route.line[i] + Vec3(0, r + 0.01f, 0), eye_), r * seenScale(2 * r, eye_)});
    }
    snakeDiscs_.push_back({seenOnBoard(route.line.front() + Vec3(0, kSnakeHeadHeight, 0), eye_),
                           (kSnakeHeadRadius + kSnakeTongueLength) * seenScale(kSnakeHeadHeight, eye_)});
    for (std::size_t i = 0; i + 1 < route.line.size(); ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(route.line.size() - 1);
      occupancy_.mark(flat(route.line[i]), flat(route.line[i + 1]), snakeRadius(t));
    }
    occupancy_.mark(flat(route.line.front()), flat(route.line.front()), kSnakeHeadRadius);
    return route;
  }

 private:
  // The control points of an S: the head, points along the way pushed
  // sideways by a sine of `bends` half waves, and the tail.
  static std::vector<Vec3> swayPoints(Vec3 head, Vec3 tail, float sway, int bends) {
    const Vec3 along = tail - head;
    const float length = glm::length(along);
    const Vec3 side = length > 0 ? glm::normalize(glm::cross(Vec3(0, 1, 0), along)) : Vec3(1, 0, 0);
    const int n = std::max(3, static_cast<int>(std::lround(length / 0.6f)));
    std::vector<Vec3> points;
    for (int i = 0; i <= n; ++i) {
      const float t = static_cast<float>(i) / n;
      points.push_back(head + along * t + side * (sway * std::sin(t * bends * kHalfTurn)));
    }
    return points;
  }

  // A Catmull-Rom curve through the control points, about eight points a
  // unit.
  static std::vector<Vec3> smooth(const std::vector<Vec3>& c) {
    std::vector<Vec3> out;
    const std::size_t n = c.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const Vec3 p0 = c[i > 0 ? i - 1 : 0], p1 = c[i], p2 = c[i + 1], p3 = c[i + 2 < n ? i + 2 : n - 1];
      const int steps = std::max(2, static_cast<int>(std::ceil(glm::length(p2 - p1) * 8)));
      for (int s = 0; s < steps; ++s) {
        const float t = static_cast<float>(s) / steps, t2 = t * t, t3 = t2 * t;
        out.push_back(0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                              (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3));
      }
    }
    out.push_back(c.back());
    return out;
  }

  // Sharp turns read as kinks, not as a snake.
  static float bendCost(const std::vector<Vec3>& c) {
    float cost = 0;
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
      const Vec3 d = c[i - 1] - 2.0f * c[i] + c[i + 1];
      cost += 4 * glm::dot(d, d);
    }
    return cost;
  }

  float score(const std::vector<Vec3>& controls, float cost, float limit) const {
    return coverage(smooth(controls), cost, limit, nullptr);
  }

  // Moves the control points while that lowers the cost; answers it.
  float refine(std::vector<Vec3>& c, const LinkEnds& link, const std::vector<Vec2>& heads,
               const std::vector<Vec2>& tails) const {
    // Each try stops counting once it is no better than what stands.
    auto total = [&](const std::vector<Vec3>& points, float limit) { return score(points, bendCost(points), limit); };
    float current = total(c, std::numeric_limits<float>::max());
    for (float step = 0.24f; step > 0.05f; step /= 2) {
      for (int round = 0; round < 8; ++round) {
        bool moved = false;
        for (std::size_t i = 0; i < c.size(); ++i) {
          // The ends stay on the places in their boxes that keep clear.
          std::vector<Vec3> tries;
          if (i == 0 || i + 1 == c.size()) {
            const Vec3 box = i == 0 ? link.from : link.to;
            for (const Vec2& o : i == 0 ? heads : tails) {
              const Vec3 p = box + Vec3(o.x, 0, o.y);
              if (glm::length(p - c[i]) <= step * 1.5f + 1e-4f) tries.push_back(p);
            }
          } else {
            for (int dx = -1; dx <= 1; ++dx)
              for (int dz = -1; dz <= 1; ++dz)
                if (dx || dz) tries.push_back(c[i] + Vec3(dx * step, 0, dz * step));
          }
          for (const Vec3& p : tries) {
            const Vec3 was = c[i];
            c[i] = p;
            const float cost = total(c, current);
            if (cost + 1e-4f < current) {
              current = cost;
              moved = true;
            } else {
              c[i] = was;
            }
          }
        }
        if (!moved) break;
      }
    }
    return current;
  }

  int boxOf(Vec3 centre) const {
    for (std::size_t i = 0; i < face_.boxes.size(); ++i) {
      if (glm::length(flat(face_.boxes[i] - centre)) < 1e-3f) return static_cast<int>(i) + 1;
    }
    return 0;
  }

  // The numbers painted near a point of the board.
  template <class Each>
  void numbersNear(Vec2 p, Each each) const {
    const int x = static_cast<int>(std::lround(p.x)) - cellMinX_, z = static_cast<int>(std::lround(p.y)) - cellMinZ_;
    for (int cz = std::max(0, z - 1); cz <= std::min(cellsZ_ - 1, z + 1); ++cz)
      for (int cx = std::max(0, x - 1); cx <= std::min(cellsX_ - 1, x + 1); ++cx)
        for (std::size_t i : byCell_[static_cast<std::size_t>(cz * cellsX_ + cx)]) each(numbers_[i]);
  }

  // How far a disc seen at a height keeps from the numbers: below zero
  // where it covers one.
  float clearance(Vec2 seen, float radius) const {
    float nearest = std::numeric_limits<float>::max();
    numbersNear(seen, [&](const Rect& r) { nearest = std::min(nearest, distanceToRect(seen, r) - radius); });
    return nearest;
  }

  // The offsets in a box where an end of this radius keeps clear of every
  // number, the nearest to the box's middle first.
  std::vector<Vec2> clearEnds(Vec3 box, float radius, float height) const {
    std::vector<Vec2> out;
    const float scale = seenScale(height + radius, eye_);
    for (const Vec2& o : endOffsets(kSnakeEndReach)) {
      const Vec2 seen = seenOnBoard(box + Vec3(o.x, height, o.y), eye_);
      if (clearance(seen, radius * scale) >= kSoftMargin) out.push_back(o);
    }
    if (out.size() < 4) {
      for (const Vec2& o : endOffsets(kSnakeEndReach)) {
        const Vec2 seen = seenOnBoard(box + Vec3(o.x, height, o.y), eye_);
        const float c = clearance(seen, radius * scale);
        if (c >= kHardMargin && c < kSoftMargin) out.push_back(o);
      }
    }
    std::sort(out.begin(), out.end(), [](Vec2 a, Vec2 b) { return glm::length(a) < glm::length(b); });
    if (out.empty()) out.push_back({0, 0});
    if (out.size() > 9) out.resize(9);
    return out;
  }

  // Adds to `cost` what the snake along `points` covers, and stops once it
  // passes `limit`; names the numbers it covers.
  float coverage(const std::vector<Vec3>& points, float cost, float limit, std::vector<int>* named) const {
    const std::size_t n = points.size();
    std::set<int> covered;
    auto disc = [&](Vec3 at, float radius, float height) {
      const Vec2 seen = seenOnBoard(at + Vec3(0, height, 0), eye_);
      const float r = radius * seenScale(height + radius, eye_);
      numbersNear(seen, [&](const Rect& num) {
        const float reach = r + kSoftMargin;
        if (seen.x < num.minX - reach || seen.x > num.maxX + reach || seen.y < num.minZ - reach ||
            seen.y > num.maxZ + reach) {
          return;
        }
        const float d = distanceToRect(seen, num) - r;
        if (d < kHardMargin) {
          // By how deep, too, so that a move out of the number already pays.
          if (covered.insert(num.box).second) cost += 500;
          cost += 2000 * (kHardMargin - d);
        } else if (d < kSoftMargin) {
          cost += 0.5f;
        }
      });
      const Vec2 p = flat(at);
      if (p.x - radius < boxesMin_.x || p.y - radius < boxesMin_.y || p.x + radius > boxesMax_.x ||
          p.y + radius > boxesMax_.y) {
        cost += 100;
      }
    };
    // The head and its tongue first: they cover the most.
    Vec3 forward = points.front() - points[std::min<std::size_t>(2, n - 1)];
    forward.y = 0;
    forward = glm::length(forward) > 0 ? glm::normalize(forward) : Vec3(1, 0, 0);
    disc(points.front(), kSnakeHeadRadius, kSnakeHeadHeight);
    for (const float s : {0.5f, 0.75f, 1.0f}) disc(points.front() + forward * (kSnakeTongueLength * s), 0.025f, kSnakeHeadHeight);
    int crossing = 0;
    for (std::size_t i = 0; i < n && cost < limit; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n - 1);
      const float r = snakeRadius(t);
      disc(points[i], r, r + 0.01f);
      // Crossing another link takes a few points; more lie along it.
      if (occupancy_.taken(flat(points[i]))) cost += ++crossing <= kCrossingPoints ? 40.0f : 600.0f;
      // A longer snake than needed wanders.
      if (i > 0) cost += 0.3f * glm::length(points[i] - points[i - 1]);
    }
    if (named) named->assign(covered.begin(), covered.end());
    return cost;
  }

  const BoardFace& face_;
  Vec3 eye_;
  std::vector<Footprint> ladders_;
  std::vector<Disc> snakeDiscs_;
  std::vector<NumberPlace> places_;
  std::vector<Rect> keepClear_;
  std::set<int> covered_;
  Occupancy occupancy_;
  std::vector<Rect> numbers_;
  std::vector<std::vector<std::size_t>> byCell_;
  int cellMinX_ = 0, cellMinZ_ = 0, cellsX_ = 0, cellsZ_ = 0;
  Vec2 boxesMin_{0, 0}, boxesMax_{0, 0};
};

}  // namespace

float snakeRadius(float t) { return 0.05f + 0.1f * std::pow(1 - t, 0.7f) * std::min(1.0f, t * 8 + 0.5f); }

Vec2 seenOnBoard(Vec3 point, Vec3 eye) {
  const float k = eye.y / std::max(1e-3f, eye.y - point.y);
  return flat(eye) + (flat(point) - flat(eye)) * k;
}

float seenScale(float height, Vec3 eye) { return eye.y / std::max(1e-3f, eye.y - height); }

BoardRoutes routeLinks(const BoardFace& face, const std::vector<LinkEnds>& links, Vec3 eye,
                       const std::vector<NumberArea>& keepClear) {
  Router router(face, eye, keepClear);
  BoardRoutes out;
  out.links.resize(links.size());
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i].ladder) out.links[i] = router.ladder(links[i]);
  out.numberPlaces = router.moveCoveredNumbers();
  for (std::size_t i = 0; i < links.size(); ++i)
    if (!links[i].ladder) out.links[i] = router.snake(links[i]);
  // A snake that found no way past a number moves it once more, if it can.
  if (!router.covered().empty()) out.numberPlaces = router.moveCoveredNumbers();
  out.covered = router.covered();
  return out;
}

}  // namespace models
