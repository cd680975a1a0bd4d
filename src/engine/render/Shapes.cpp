/*
 * Builds triangle meshes for simple solids, every vertex carrying its own normal and colour. The
 * round shapes step an angle about an axis, and basis supplies sideways axes where the direction
 * is free. rod and primitiveShape reuse the plain builders and place the results with a matrix.
 * primitiveMesh is the way in by name: it settles the name first, then hands Mesh::lazy a builder
 * that calls primitiveShape.
 */
#include "platform/render/Shapes.h"

#include "platform/log/Log.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>


namespace s3d {
namespace {

constexpr float kPi = 3.14159265358979f;

// Any two unit vectors at right angles to n.
void basis(Vec3 n, Vec3& u, Vec3& v) {
  // The helper must not run nearly parallel to n, or the cross product shrinks towards zero. For n
  // = +y the helper is +x, giving u = +z and v = +x.
  const Vec3 helper = std::abs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, n));
  // Already of unit length, as n and u are. The order makes u x v = n, which the winding in
  // roundedBox relies on.
  v = glm::cross(n, u);
}

}  // namespace

Vec4 hexColor(std::uint32_t rgb, float alpha) {
  // 0xff8000 gives 1, 0.502 and 0; bits above the low 24 are ignored.
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}

Vec4 toVec4(s3d::Color c) { return {c.r, c.g, c.b, c.a}; }

MeshData box(Vec3 size, Vec4 color) {
  MeshData m;
  const Vec3 h = size * 0.5f;
  // Corners 0 to 3 go round the -z face and 4 to 7 lie opposite them on +z.
  const Vec3 p[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                     {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  // Each quad lists its corners counter-clockwise as seen from outside; changing the order turns
  // the face inward.
  m.quad(p[4], p[5], p[6], p[7], color);  // +z
  m.quad(p[1], p[0], p[3], p[2], color);  // -z
  m.quad(p[5], p[1], p[2], p[6], color);  // +x
  m.quad(p[0], p[4], p[7], p[3], color);  // -x
  m.quad(p[7], p[6], p[2], p[3], color);  // +y
  m.quad(p[0], p[1], p[5], p[4], color);  // -y
  return m;
}

MeshData roundedBox(float size, float radius, Vec4 color, int divisions) {
  MeshData m;
  const float h = size / 2;
  // Half the size of a core cube that the surface stays one radius away from: size 2 and radius
  // 0.25 give 0.75. The radius must be above 0, or the normals below have no direction.
  const float inner = h - radius;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    Vec3 u, v;
    basis(n, u, v);
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= divisions; ++i) {
      for (int j = 0; j <= divisions; ++j) {
        // Spread the samples towards the edges, where the curve is.
        auto spread = [&](int k) {
          const float t = static_cast<float>(k) / divisions * 2 - 1;
          // With 4 divisions, k = 1 gives t = -0.5, spread to about -0.66. The power is taken of
          // the absolute value, since a negative base with a fractional exponent gives NaN, and
          // the sign is put back after.
          return std::copysign(std::pow(std::abs(t), 0.6f), t);
        };
        const Vec3 onCube = (n + u * spread(i) + v * spread(j)) * h;
        // The nearest point of the core. Over the flat middle the offset from it runs straight
        // along n; past the core's edge it leans over, which rounds edges and corners and makes
        // neighbouring faces meet.
        const Vec3 core = glm::clamp(onCube, Vec3(-inner), Vec3(inner));
        const Vec3 out = glm::normalize(onCube - core);
        m.vertices.push_back({core + out * radius, out, color, {}});
      }
    }
    const int row = divisions + 1;
    for (int i = 0; i < divisions; ++i) {
      for (int j = 0; j < divisions; ++j) {
        // Vertices run along v first, so +1 is a step along v and +row a step along u.
        const std::uint32_t a = base + static_cast<std::uint32_t>(i * row + j);
        const std::uint32_t b = a + static_cast<std::uint32_t>(row);
        m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
      }
    }
  }
  return m;
}

MeshData sphere(float radius, Vec4 color, int slices, int stacks) {
  MeshData m;
  for (int i = 0; i <= stacks; ++i) {
    const float phi = kPi * i / stacks;
    // One column more than slices: the last repeats the first position at the seam. With 20 slices
    // and 12 stacks that makes 21 * 13 = 273 vertices.
    for (int j = 0; j <= slices; ++j) {
      const float theta = 2 * kPi * j / slices;
      const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      m.vertices.push_back({n * radius, n, color, {}});
    }
  }
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      const auto a = static_cast<std::uint32_t>(i * (slices + 1) + j);
      const auto b = a + static_cast<std::uint32_t>(slices + 1);
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
  return m;
}

// Stands on y = 0 and rises to height, not centred; rod and primitiveShape count on this.
MeshData cylinder(float radius, float height, Vec4 color, int slices) {
  MeshData m;
  for (int j = 0; j < slices; ++j) {
    const float t0 = 2 * kPi * j / slices;
    const float t1 = 2 * kPi * (j + 1) / slices;
    const Vec3 a(std::cos(t0) * radius, 0, std::sin(t0) * radius);
    const Vec3 b(std::cos(t1) * radius, 0, std::sin(t1) * radius);
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const Vec3 na = glm::normalize(Vec3(a.x, 0, a.z));
    const Vec3 nb = glm::normalize(Vec3(b.x, 0, b.z));
    // The side has its own vertices with level, outward normals, so it shades round while the caps
    // are added apart from it.
    m.vertices.push_back({a, na, color, {}});
    m.vertices.push_back({b, nb, color, {}});
    m.vertices.push_back({b + Vec3(0, height, 0), nb, color, {}});
    m.vertices.push_back({a + Vec3(0, height, 0), na, color, {}});
    m.indices.insert(m.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
    // The angle runs from +x to +z, which is clockwise seen from above, so the top takes b before
    // a and the bottom a before b.
    m.triangle(Vec3(0, height, 0), b + Vec3(0, height, 0), a + Vec3(0, height, 0), color);
    m.triangle(Vec3(0, 0, 0), a, b, color);
  }
  return m;
}

MeshData cone(float radius, float height, Vec4 color, int slices) {
  MeshData m;
  for (int j = 0; j < slices; ++j) {
    const float t0 = 2 * kPi * j / slices;
    const float t1 = 2 * kPi * (j + 1) / slices;
    const Vec3 a(std::cos(t0) * radius, 0, std::sin(t0) * radius);
    const Vec3 b(std::cos(t1) * radius, 0, std::sin(t1) * radius);
    m.triangle(Vec3(0, height, 0), b, a, color);
    m.triangle(Vec3(0, 0, 0), a, b, color);
  }
  return m;
}

MeshData disc(float radius, Vec4 color, int slices) {
  MeshData m;
  for (int j = 0; j < slices; ++j) {
    const float t0 = 2 * kPi * j / slices;
    const float t1 = 2 * kPi * (j + 1) / slices;
    // The later angle comes first so that the one face looks up +y; there is no underside.
    m.triangle(Vec3(0, 0, 0), Vec3(std::cos(t1) * radius, 0, std::sin(t1) * radius),
               Vec3(std::cos(t0) * radius, 0, std::sin(t0) * radius), color);
  }
  return m;
}

MeshData tube(const std::vector<Vec3>& points, const std::vector<float>& radii, const std::vector<Vec4>& colors,
          int sides) {
  MeshData m;
  const std::size_t n = points.size();
  // Each point needs its own radius and colour, and one point has no direction; otherwise the mesh
  // is empty.
  if (n < 2 || radii.size() != n || colors.size() != n) return m;
  // A frame carried along the curve so the rings do not twist.
  Vec3 tangent = glm::normalize(points[1] - points[0]);
  Vec3 u, v;
  basis(tangent, u, v);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 next = i + 1 < n ? points[i + 1] : points[i];
    const Vec3 prev = i > 0 ? points[i - 1] : points[i];
    // An inner point takes the direction between its two neighbours, an end point that of its
    // single segment.
    const Vec3 t = glm::normalize(next - prev);
    // Takes the previous ring's u and removes the part along t, so the frame turns only as far as
    // the curve bends. Calling basis afresh for each ring could make it jump where the helper
    // changes.
    u = glm::normalize(u - t * glm::dot(u, t));
    v = glm::cross(t, u);
    for (int s = 0; s <= sides; ++s) {
      const float a = 2 * kPi * s / sides;
      const Vec3 dir = u * std::cos(a) + v * std::sin(a);
      m.vertices.push_back({points[i] + dir * radii[i], dir, colors[i], {}});
    }
  }
  const auto ring = static_cast<std::uint32_t>(sides + 1);
  // Written as i + 1 < n to stop at the last ring but one; the ends stay open.
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(sides); ++s) {
      const std::uint32_t a = i * ring + s;
      const std::uint32_t b = a + ring;
      m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  return m;
}

MeshData rod(Vec3 from, Vec3 to, float radius, Vec4 color, int slices) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  MeshData c = cylinder(radius, length, color, slices);
  // Without length there is no direction to divide out.
  if (length <= 0) return c;
  const Vec3 y = d / length;
  Vec3 x, z;
  // The outputs are taken as z, then x, so that x, y and z form a right-handed frame and the
  // matrix turns the cylinder without mirroring it.
  basis(y, z, x);
  Mat4 m(1);
  m[0] = Vec4(x, 0);
  m[1] = Vec4(y, 0);
  m[2] = Vec4(glm::cross(x, y), 0);
  m[3] = Vec4(from, 1);
  MeshData out;
  out.append(c, m);
  return out;
}

namespace {

MeshData primitiveShape(std::string_view name) {
  if (name == "sphere") return sphere(0.5f, Vec4(1), 20, 12);
  if (name == "cylinder") {
    MeshData m;
    // Moves the base from 0 to -1, so the cylinder is centred and spans -1 to 1.
    m.append(cylinder(0.5f, 2, Vec4(1), 20), glm::translate(Mat4(1), Vec3(0, -1, 0)));
    return m;
  }
  if (name == "capsule") {
    MeshData m;
    // The middle spans -0.5 to 0.5 and a ball of radius 0.5 sits at each end, for a total height
    // of 2.
    m.append(cylinder(0.5f, 1, Vec4(1), 16), glm::translate(Mat4(1), Vec3(0, -0.5f, 0)));
    m.append(sphere(0.5f, Vec4(1), 16, 8), glm::translate(Mat4(1), Vec3(0, 0.5f, 0)));
    m.append(sphere(0.5f, Vec4(1), 16, 8), glm::translate(Mat4(1), Vec3(0, -0.5f, 0)));
    return m;
  }
  if (name == "plane") return box({10, 0.01f, 10}, Vec4(1));
  return box({1, 1, 1}, Vec4(1));
}

}  // namespace

Mesh primitiveMesh(std::string_view name) {
  static const std::set<std::string, std::less<>> known = {"cube", "sphere", "cylinder", "capsule", "plane"};
  std::string key(name == "quad" ? "plane" : name);
  if (!known.contains(key)) {
    static std::mutex guard;
    static std::set<std::string, std::less<>> logged;
    // Guards the logged set, which lives as long as the process; insert reports true just once per
    // name, so each unknown name is warned about once.
    const std::lock_guard lock(guard);
    if (logged.insert(key).second) log::warn("renderer: there is no model named \"{}\"; drawing a cube for it", key);
    // Changed after the warning, which needs the name as asked for, and before the lambda copies
    // it.
    key = "cube";
  }
  // The builder holds its own copy of key, as name is only a view that may end before the builder
  // runs.
  return Mesh::lazy(key, [key] { return primitiveShape(key); });
}

}  // namespace s3d
