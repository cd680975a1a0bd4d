// The smooth solids of platform/render/Shapes.h. Each is made of rings of
// vertices stitched one to the next, every ring counter-clockwise about the
// way the rings advance, so that the triangles face outward.
#include "platform/render/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace s3d {
namespace {

constexpr float kSmoothPi = 3.14159265358979f;
constexpr float kFlat = 1e-6f;

using Ring = std::vector<Vertex>;

// Stitches each ring to the next. Every ring has the same number of
// vertices; a ring that has shrunk to a point (a pole) gets one triangle per
// side instead of two, so the mesh has no empty triangles.
MeshData stitch(const std::vector<Ring>& rings, bool closedLoop = false) {
  MeshData m;
  if (rings.size() < 2) return m;
  const std::size_t width = rings.front().size();
  for (const Ring& ring : rings) m.vertices.insert(m.vertices.end(), ring.begin(), ring.end());
  auto isPoint = [&](std::size_t r) {
    const Ring& ring = rings[r];
    for (const Vertex& v : ring) {
      if (glm::length(v.position - ring.front().position) > kFlat) return false;
    }
    return true;
  };
  const std::size_t spans = closedLoop ? rings.size() : rings.size() - 1;
  for (std::size_t r = 0; r < spans; ++r) {
    const std::size_t next = (r + 1) % rings.size();
    const bool lowPoint = isPoint(r), highPoint = isPoint(next);
    if (lowPoint && highPoint) continue;
    for (std::size_t s = 0; s + 1 < width; ++s) {
      const auto a = static_cast<std::uint32_t>(r * width + s);
      const auto b = a + 1;
      const auto d = static_cast<std::uint32_t>(next * width + s);
      const auto c = d + 1;
      if (!lowPoint) m.indices.insert(m.indices.end(), {a, b, c});
      if (!highPoint) m.indices.insert(m.indices.end(), {a, c, d});
    }
  }
  return m;
}

// A ring about an axis: `slices` steps round, the first vertex repeated at
// the end so that the seam keeps its own copy.
Ring ringAbout(Vec3 centre, Vec3 u, Vec3 v, float radius, float normalAlong, float normalAcross, Vec3 axis,
               Vec4 color, int slices) {
  Ring ring;
  ring.reserve(static_cast<std::size_t>(slices) + 1);
  for (int s = 0; s <= slices; ++s) {
    const float a = 2 * kSmoothPi * static_cast<float>(s % slices) / static_cast<float>(slices);
    const Vec3 dir = u * std::cos(a) + v * std::sin(a);
    Vec3 n = dir * normalAcross + axis * normalAlong;
    n = glm::length(n) > kFlat ? glm::normalize(n) : axis;
    ring.push_back({centre + dir * radius, n, color, {-1, -1}});
  }
  return ring;
}

// A profile point of a solid of revolution and its normal in the same
// (radius, height) plane.
struct ProfilePoint {
  Vec2 at;
  Vec2 normal;
};

MeshData revolve(const std::vector<ProfilePoint>& profile, Vec4 color, int slices) {
  // About +y; rings run x towards -z, counter-clockwise seen from above.
  std::vector<Ring> rings;
  rings.reserve(profile.size());
  for (const ProfilePoint& p : profile) {
    rings.push_back(ringAbout({0, p.at.y, 0}, {1, 0, 0}, {0, 0, -1}, p.at.x, p.normal.y, p.normal.x, {0, 1, 0}, color,
                              slices));
  }
  return stitch(rings);
}

// A matrix taking +y to the direction from `from` to `to`, turning no
// more than it must, with `from` as its origin.
Mat4 alongSegment(Vec3 from, Vec3 to) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  Mat4 m(1);
  m[3] = Vec4(from, 1);
  if (length <= kFlat) return m;
  const Vec3 y = d / length;
  const Vec3 helper = std::abs(y.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 z = glm::normalize(glm::cross(helper, y));
  const Vec3 x = glm::cross(y, z);
  m[0] = Vec4(x, 0);
  m[1] = Vec4(y, 0);
  m[2] = Vec4(z, 0);
  return m;
}

int stepsFor(float angle, int slices) {
  return std::max(2, static_cast<int>(std::ceil(angle / (2 * kSmoothPi / static_cast<float>(slices)))));
}

// The axis of a plane picked to be at right angles to n.
void across(Vec3 n, Vec3& u, Vec3& v) {
  const Vec3 helper = std::abs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, n));
  v = glm::cross(n, u);
}

}  // namespace

MeshData lathe(const std::vector<Vec2>& input, Vec4 color, int slices) {
  if (input.size() < 2 || slices < 3) return {};
  std::vector<Vec2> points = input;
  // Open ends are closed flat, with a crease at the rim.
  if (points.front().x > kFlat) {
    const Vec2 rim = points.front();
    points.insert(points.begin(), {{0, rim.y}, rim});
  }
  if (points.back().x > kFlat) {
    const Vec2 rim = points.back();
    points.insert(points.end(), {rim, {0, rim.y}});
  }
  // Outward in the profile's plane: the profile runs upward on the outside.
  auto segmentNormal = [&](std::size_t a, std::size_t b, Vec2& out) {
    const Vec2 t = points[b] - points[a];
    if (glm::length(t) <= kFlat) return false;
    out = glm::normalize(Vec2(t.y, -t.x));
    return true;
  };
  // Each point takes the mean of the segments either side of it; a zero
  // segment (a crease's two copies) counts for nothing, so each copy takes
  // its own side's.
  std::vector<ProfilePoint> profile;
  profile.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    Vec2 sum(0), n;
    if (i > 0 && segmentNormal(i - 1, i, n)) sum += n;
    if (i + 1 < points.size() && segmentNormal(i, i + 1, n)) sum += n;
    profile.push_back({points[i], glm::length(sum) > kFlat ? glm::normalize(sum) : Vec2(0, 1)});
  }
  // Revolved run by run between creases, so that the two copies of a crease
  // are not stitched into a band of nothing.
  MeshData out;
  std::vector<ProfilePoint> run;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    run.push_back(profile[i]);
    const bool creaseNext = i + 1 < profile.size() && glm::length(profile[i + 1].at - profile[i].at) <= kFlat;
    if (creaseNext || i + 1 == profile.size()) {
      out.append(revolve(run, color, slices));
      run.clear();
    }
  }
  return out;
}

MeshData capsule(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec4 color, int slices) {
  const float length = glm::length(to - from);
  const float r0 = std::max(radiusFrom, 0.0f), r1 = std::max(radiusTo, 0.0f);
  // Where the cone touches both balls: its slope leans by alpha from the axis.
  const float alpha = length > kFlat ? std::asin(std::clamp((r0 - r1) / length, -0.99f, 0.99f)) : 0.0f;
  std::vector<ProfilePoint> profile;
  const int low = stepsFor(kSmoothPi / 2 + alpha, slices), high = stepsFor(kSmoothPi / 2 - alpha, slices);
  for (int k = 0; k <= low; ++k) {
    const float a = -kSmoothPi / 2 + (kSmoothPi / 2 + alpha) * static_cast<float>(k) / static_cast<float>(low);
    const Vec2 n(std::cos(a), std::sin(a));
    profile.push_back({n * r0, n});
  }
  for (int k = 0; k <= high; ++k) {
    const float a = alpha + (kSmoothPi / 2 - alpha) * static_cast<float>(k) / static_cast<float>(high);
    const Vec2 n(std::cos(a), std::sin(a));
    profile.push_back({Vec2(0, length) + n * r1, n});
  }
  // At the poles the radius is exactly 0, so that they close.
  profile.front().at.x = 0;
  profile.back().at.x = 0;
  MeshData m;
  m.append(revolve(profile, color, slices), alongSegment(from, to));
  return m;
}

MeshData bevelledBox(Vec3 size, float radius, Vec4 color, int arcSteps) {
  const Vec3 h = glm::max(size * 0.5f, Vec3(kFlat));
  const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  const Vec3 core = h - Vec3(r);
  const int k = std::max(1, arcSteps);
  // Along an axis of half size `half`: the flat middle is one step, each
  // rounded end `k` steps of equal angle (a face turns 45 degrees of its
  // edges' quarter round; the neighbouring face the other 45).
  auto samples = [&](float half) {
    const float c = half - r;
    std::vector<float> s;
    if (r > kFlat) {
      for (int i = k; i >= 1; --i) s.push_back(-c - r * std::tan(kSmoothPi / 4 * static_cast<float>(i) / static_cast<float>(k)));
    }
    s.push_back(-c);
    if (c > kFlat) s.push_back(c);
    if (r > kFlat) {
      for (int i = 1; i <= k; ++i) s.push_back(c + r * std::tan(kSmoothPi / 4 * static_cast<float>(i) / static_cast<float>(k)));
    }
    return s;
  };
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    Vec3 u, v;
    across(n, u, v);  // u x v = n: counter-clockwise seen from outside
    const float hu = glm::dot(glm::abs(u), h), hv = glm::dot(glm::abs(v), h), hn = glm::dot(glm::abs(n), h);
    const std::vector<float> su = samples(hu), sv = samples(hv);
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (float x : su) {
      for (float y : sv) {
        const Vec3 onBox = n * hn + u * x + v * y;
        const Vec3 inner = glm::clamp(onBox, -core, core);
        const Vec3 offset = onBox - inner;
        const Vec3 out = glm::length(offset) > kFlat ? glm::normalize(offset) : n;
        m.vertices.push_back({inner + out * r, out, color, {-1, -1}});
      }
    }
    const auto row = static_cast<std::uint32_t>(sv.size());
    for (std::uint32_t i = 0; i + 1 < su.size(); ++i) {
      for (std::uint32_t j = 0; j + 1 < row; ++j) {
        const std::uint32_t a = base + i * row + j;
        const std::uint32_t b = a + row;  // one step along u
        m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
      }
    }
  }
  return m;
}

MeshData torus(float radius, float thickness, Vec4 color, int segments, int sides) {
  if (segments < 3 || sides < 3) return {};
  // The tube's cross-section is a profile revolved about y, closed on itself.
  std::vector<Ring> rings;
  for (int k = 0; k < sides; ++k) {
    const float a = -kSmoothPi + 2 * kSmoothPi * static_cast<float>(k) / static_cast<float>(sides);
    const Vec2 n(std::cos(a), std::sin(a));
    const Vec2 at = Vec2(radius, 0) + n * thickness;
    rings.push_back(ringAbout({0, at.y, 0}, {1, 0, 0}, {0, 0, -1}, at.x, n.y, n.x, {0, 1, 0}, color, segments));
  }
  return stitch(rings, true);
}

MeshData roundTube(const std::vector<Vec3>& points, const std::vector<float>& radii, Vec4 color, int sides) {
  const std::size_t n = points.size();
  if (n < 2 || radii.size() != n || sides < 3) return {};
  std::vector<Vec3> tangents(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 d = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
    tangents[i] = glm::length(d) > kFlat ? glm::normalize(d) : Vec3(0, 1, 0);
  }
  // A frame carried along the curve so the rings do not twist; v = t x u
  // keeps each ring counter-clockwise about the way the tube runs.
  Vec3 u, v;
  across(tangents[0], u, v);
  std::vector<Ring> rings;
  const int capSteps = std::max(2, sides / 4);
  auto cap = [&](std::size_t i, float towards) {
    // Half a ball about the end point, from its pole to its rim (or back).
    const float r = std::max(radii[i], 0.0f);
    if (r <= kFlat) return;
    const Vec3 t = tangents[i] * towards;
    for (int k = 0; k < capSteps; ++k) {
      const int step = towards < 0 ? k : capSteps - 1 - k;
      const float b = kSmoothPi / 2 * (1 - static_cast<float>(step) / static_cast<float>(capSteps));
      rings.push_back(ringAbout(points[i] + t * (r * std::sin(b)), u, glm::cross(tangents[i], u), step == 0 ? 0.0f : r * std::cos(b),
                                std::sin(b) * towards, std::cos(b), tangents[i], color, sides));
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 t = tangents[i];
    u = glm::normalize(u - t * glm::dot(u, t));
    v = glm::cross(t, u);
    if (i == 0) cap(0, -1);
    // Leaning with the taper, so a cone's shading follows its slope.
    const float span = glm::length(points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0]);
    const float slope = span > kFlat ? (radii[std::min(i + 1, n - 1)] - radii[i > 0 ? i - 1 : 0]) / span : 0.0f;
    rings.push_back(ringAbout(points[i], u, v, std::max(radii[i], 0.0f), -slope, 1, t, color, sides));
    if (i + 1 == n) cap(n - 1, 1);
  }
  return stitch(rings);
}

MeshData slab(const std::vector<Vec2>& points, float depth, Vec4 color, float bevel) {
  // A point given twice in a row adds nothing but an edge with no direction.
  std::vector<Vec2> outline;
  for (const Vec2& p : points) {
    if (outline.empty() || glm::length(p - outline.back()) > kFlat) outline.push_back(p);
  }
  while (outline.size() > 1 && glm::length(outline.front() - outline.back()) <= kFlat) outline.pop_back();
  const std::size_t n = outline.size();
  if (n < 3) return {};
  const float half = depth / 2;
  const float b = std::clamp(bevel, 0.0f, half);
  // Each outline point's outward direction, or two for a sharp corner.
  // `miter` is the way a point moves inward as the bevel rounds the rim,
  // so far that the rim's edges stay parallel; a sharp corner's two copies
  // move together.
  struct RimPoint {
    Vec2 at, normal, miter;
  };
  std::vector<RimPoint> rim;
  auto edgeNormal = [&](std::size_t i) {
    const Vec2 d = outline[(i + 1) % n] - outline[i];
    return glm::normalize(Vec2(d.y, -d.x));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 before = edgeNormal((i + n - 1) % n), after = edgeNormal(i);
    const Vec2 sum = before + after;
    const Vec2 mean = glm::length(sum) > kFlat ? glm::normalize(sum) : after;
    const Vec2 miter = mean / std::max(glm::dot(mean, after), 0.2f);
    if (glm::dot(before, after) < std::cos(kSmoothPi * 40 / 180)) {
      rim.push_back({outline[i], before, miter});
      rim.push_back({outline[i], after, miter});
    } else {
      rim.push_back({outline[i], mean, miter});
    }
  }
  rim.push_back(rim.front());  // the seam's own copy
  // Rings from the back face's rim to the front face's, round the bevel.
  const int steps = b > kFlat ? 2 : 0;
  std::vector<Ring> rings;
  auto ring = [&](float z, float inset, float tilt) {
    Ring r;
    for (const RimPoint& p : rim) {
      const Vec2 at = p.at - p.miter * inset;
      const Vec3 normal = glm::normalize(Vec3(p.normal * std::cos(tilt), std::sin(tilt)));
      r.push_back({Vec3(at, z), normal, color, {-1, -1}});
    }
    rings.push_back(std::move(r));
  };
  for (int k = steps; k >= 0; --k) {
    const float a = -kSmoothPi / 2 * static_cast<float>(k) / static_cast<float>(std::max(steps, 1));
    ring(-half + b - b * std::sin(-a), b * (1 - std::cos(a)), steps ? a : 0);
  }
  for (int k = 0; k <= steps; ++k) {
    const float a = kSmoothPi / 2 * static_cast<float>(k) / static_cast<float>(std::max(steps, 1));
    ring(half - b + b * std::sin(a), b * (1 - std::cos(a)), steps ? a : 0);
  }
  MeshData m = stitch(rings);
  // The two faces, fanned from their middles with their own flat normals.
  Vec2 middle(0);
  for (const Vec2& p : outline) middle += p;
  middle /= static_cast<float>(n);
  for (const float side : {-1.0f, 1.0f}) {
    const Ring& edge = side < 0 ? rings.front() : rings.back();
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({Vec3(middle, half * side), Vec3(0, 0, side), color, {-1, -1}});
    for (const Vertex& v : edge) m.vertices.push_back({v.position, Vec3(0, 0, side), color, {-1, -1}});
    for (std::uint32_t i = 0; i + 1 < edge.size(); ++i) {
      const std::uint32_t a = centre + 1 + i;
      if (side > 0) {
        m.indices.insert(m.indices.end(), {centre, a, a + 1});
      } else {
        m.indices.insert(m.indices.end(), {centre, a + 1, a});
      }
    }
  }
  return m;
}

}  // namespace s3d
