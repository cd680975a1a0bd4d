// Which meshes the renderer lights once a corner: only those whose every
// triangle has one normal; a single smooth triangle among flat ones makes
// the mesh smooth, since lighting it at its corners would change its look.
#include "frontend/FlatFaces.h"

#include <gtest/gtest.h>

using s3d::Vec3;
using s3d::Vec4;

namespace {

TEST(FlatFaces, OnlyMeshesWhoseEveryTriangleHasOneNormal) {
  const Vec4 white(1);
  s3d::MeshData boxWithASmoothCorner = s3d::box(Vec3(1), white);
  boxWithASmoothCorner.vertices[boxWithASmoothCorner.indices[0]].normal = glm::normalize(Vec3(1, 1, 0));
  s3d::MeshData quads;
  quads.quad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1), white);
  quads.triangle(Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(0, 2, 0), white);
  const struct {
    const char* what;
    s3d::MeshData mesh;
    bool flat;
  } cases[] = {
      {"a box", s3d::box(Vec3(1, 2, 3), white), true},
      {"quads and a triangle", quads, true},
      {"no triangles", s3d::MeshData{}, true},
      {"a sphere", s3d::sphere(1, white), false},
      {"a rounded cube", s3d::roundedBox(1, 0.1f, white), false},
      {"a cylinder's smooth side", s3d::cylinder(0.5f, 1, white), false},
      {"a box with one corner bent", boxWithASmoothCorner, false},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::hasFlatFaces(c.mesh), c.flat) << c.what;
}

}  // namespace
