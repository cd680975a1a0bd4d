// A mesh as plain data: positions, normals, per-vertex colours and texture
// coordinates, and triangle indices. Models are functions from their
// parameters to a Mesh, so they can be checked without a GL context; the
// renderer uploads a Mesh once and draws it many times.
#pragma once

#include "platform/math/Types.h"

#include <cstdint>
#include <vector>

namespace frontend {

struct Vertex {
  s3d::Vec3 position;
  s3d::Vec3 normal;
  s3d::Vec4 color{1, 1, 1, 1};
  s3d::Vec2 uv{0, 0};
};

struct Bounds {
  s3d::Vec3 min{0, 0, 0};
  s3d::Vec3 max{0, 0, 0};
  s3d::Vec3 size() const { return max - min; }
  s3d::Vec3 center() const { return (min + max) * 0.5f; }
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  // Whether the board texture colours it (the tiles and their numbers).
  bool textured = false;

  std::size_t triangleCount() const { return indices.size() / 3; }
  Bounds bounds() const;
  // Appends another mesh moved by a matrix (normals follow).
  void append(const Mesh& other, const s3d::Mat4& transform = s3d::Mat4(1));
  // Appends a triangle or a quad of new vertices with one flat normal.
  void triangle(s3d::Vec3 a, s3d::Vec3 b, s3d::Vec3 c, s3d::Vec4 color);
  void quad(s3d::Vec3 a, s3d::Vec3 b, s3d::Vec3 c, s3d::Vec3 d, s3d::Vec4 color);
};

// sRGB hex (0xRRGGBB) to linear-free display colour in [0, 1].
s3d::Vec4 hexColor(std::uint32_t rgb, float alpha = 1);
s3d::Vec4 toVec4(s3d::Color c);

// Primitives, centred on the origin unless said otherwise.
Mesh box(s3d::Vec3 size, s3d::Vec4 color);
// A cube of edge `size` with its edges rounded by `radius` (subdivided
// faces pushed onto the rounded shape).
Mesh roundedBox(float size, float radius, s3d::Vec4 color, int divisions = 6);
Mesh sphere(float radius, s3d::Vec4 color, int slices = 16, int stacks = 10);
// Along +y from y = 0 to y = height.
Mesh cylinder(float radius, float height, s3d::Vec4 color, int slices = 14);
Mesh cone(float radius, float height, s3d::Vec4 color, int slices = 14);
// A flat disc facing +y.
Mesh disc(float radius, s3d::Vec4 color, int slices = 16);
// A tube through the points with one radius per point, closed at the ends.
Mesh tube(const std::vector<s3d::Vec3>& points, const std::vector<float>& radii,
          const std::vector<s3d::Vec4>& colors, int sides = 10);
// A cylinder between two points.
Mesh rod(s3d::Vec3 from, s3d::Vec3 to, float radius, s3d::Vec4 color, int slices = 8);

}  // namespace frontend
