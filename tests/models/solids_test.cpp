// The smooth solids the models are built from: each closes with no hole,
// faces outward with normals that agree, and fills the space it was asked for.
#include "MeshChecks.h"
#include "platform/render/Shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <string>

using namespace s3d;

namespace {

const Vec4 kGrey{0.5f, 0.5f, 0.5f, 1};

// A builder and not a finished mesh, so each solid is made inside the loop, after SCOPED_TRACE has
// set its name.
struct SolidCase {
  std::string name;
  std::function<MeshData()> build;
  Vec3 min, max;  // the bounds it must fill
};

std::vector<SolidCase> solidCases() {
  // A heater shield's outline: a flat top and sides curving to a point.
  std::vector<Vec2> shield = {{-0.5f, 0.5f}};
  // Runs down the left side to the point: t = 0.5 gives (-0.375, -0.25), and t = 1 gives the tip
  // at (0, -1).
  for (int i = 0; i <= 12; ++i) {
    const float t = static_cast<float>(i) / 12;
    shield.push_back({-0.5f * (1 - t * t), 0.5f - 1.5f * t});
  }
  // Mirrors the left side going back up. It starts at 11 because the first loop has already added
  // the tip.
  for (int i = 11; i >= 0; --i) {
    const float t = static_cast<float>(i) / 12;
    shield.push_back({0.5f * (1 - t * t), 0.5f - 1.5f * t});
  }
  shield.push_back({0.5f, 0.5f});
  // The bounds follow from the arguments. The tapered capsule reaches 1 + 0.1 = 1.1 at its thin
  // end and -0.3 at its thick one. In the capsule shorter than its taper the small ball ends at
  // 0.1 + 0.05 = 0.15, inside the 0.4 ball, so the big ball alone sets the bounds. The torus spans
  // 1 + 0.25 = 1.25. A bevel must not change a box's or slab's outer size.
  return {
      {"capsule", [] { return capsule({0, 0, 0}, {0, 1, 0}, 0.2f, 0.2f, kGrey); }, {-0.2f, -0.2f, -0.2f}, {0.2f, 1.2f, 0.2f}},
      {"tapered slanting capsule", [] { return capsule({0, 0, 0}, {1, 1, 0}, 0.3f, 0.1f, kGrey); },
       {-0.3f, -0.3f, -0.3f}, {1.1f, 1.1f, 0.3f}},
      {"capsule shorter than its taper", [] { return capsule({0, 0, 0}, {0, 0, 0.1f}, 0.4f, 0.05f, kGrey); },
       {-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f}},
      {"bevelled box", [] { return bevelledBox({1, 0.5f, 0.25f}, 0.05f, kGrey); }, {-0.5f, -0.25f, -0.125f},
       {0.5f, 0.25f, 0.125f}},
      {"bevelled box round to its thinnest side", [] { return bevelledBox({0.4f, 0.2f, 0.6f}, 0.5f, kGrey, 3); },
       {-0.2f, -0.1f, -0.3f}, {0.2f, 0.1f, 0.3f}},
      {"sharp box", [] { return bevelledBox({1, 1, 1}, 0, kGrey); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"torus", [] { return torus(1, 0.25f, kGrey); }, {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f}},
      {"lathe closed on the axis", [] { return lathe({{0, 0}, {0.5f, 0.2f}, {0.3f, 1}, {0, 1.2f}}, kGrey); },
       {-0.5f, 0, -0.5f}, {0.5f, 1.2f, 0.5f}},
      {"lathe with open ends and a crease", [] { return lathe({{0.4f, 0}, {0.4f, 0.5f}, {0.4f, 0.5f}, {0.2f, 1}}, kGrey); },
       {-0.4f, 0, -0.4f}, {0.4f, 1, 0.4f}},
      {"round tube", [] { return roundTube({{0, 0, 0}, {0.5f, 0.3f, 0}, {1, 0.2f, 0.4f}}, {0.1f, 0.08f, 0.05f}, kGrey); },
       {-0.1f, -0.1f, -0.1f}, {1.05f, 0.38f, 0.45f}},
      {"round tube to a point", [] { return roundTube({{0, 0, 0}, {0, 0.5f, 0}, {0.2f, 1, 0}}, {0.1f, 0.06f, 0}, kGrey); },
       {-0.1f, -0.1f, -0.1f}, {0.2f, 1, 0.1f}},
      {"slab", [shield] { return slab(shield, 0.1f, kGrey); }, {-0.5f, -1, -0.05f}, {0.5f, 0.5f, 0.05f}},
      {"bevelled slab", [shield] { return slab(shield, 0.1f, kGrey, 0.03f); }, {-0.5f, -1, -0.05f}, {0.5f, 0.5f, 0.05f}},
  };
}

}  // namespace

TEST(Solids, EachClosesFacesOutwardAndFillsItsBounds) {
  for (const SolidCase& c : solidCases()) {
    SCOPED_TRACE(c.name);
    const MeshData m = c.build();
    // An ASSERT ends the whole test, so the solids after a failing one are not tried; the EXPECTs
    // below let the loop go on.
    ASSERT_FALSE(m.vertices.empty());
    EXPECT_EQ(meshcheck::solidFaults(m), "");
    const Bounds b = m.bounds();
    // The 0.02 tolerance leaves room for curved surfaces built from flat triangles.
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(b.min[axis], c.min[axis], 0.02f) << "axis " << axis;
      EXPECT_NEAR(b.max[axis], c.max[axis], 0.02f) << "axis " << axis;
    }
    for (const Vertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
  }
}

// The solids the older models use keep closing the same way.
TEST(Solids, TheFirstSolidsCloseToo) {
  // These meshes are all built before the first check, and the name is streamed into the failure
  // message instead of traced.
  const struct {
    const char* name;
    MeshData mesh;
  } cases[] = {
      {"box", box({1, 2, 3}, kGrey)},
      {"rounded box", roundedBox(1, 0.1f, kGrey)},
      {"sphere", sphere(0.5f, kGrey)},
      {"cylinder", cylinder(0.5f, 1, kGrey)},
      {"cone", cone(0.5f, 1, kGrey)},
      {"rod", rod({0, 0, 0}, {1, 2, 0}, 0.1f, kGrey)},
  };
  for (const auto& c : cases) EXPECT_EQ(meshcheck::solidFaults(c.mesh), "") << c.name;
}
