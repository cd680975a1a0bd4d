// Which items the renderer passes over: a sphere wholly outside a view is
// dropped, one that touches it from outside or lies just inside its edge
// is kept, for a camera's perspective and for the light's box alike.
#include "frontend/ViewVolume.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

using s3d::Mat4;
using s3d::Vec3;
using s3d::Vec4;

namespace {

struct Case {
  const char* what;
  Vec3 centre;
  float radius;
  bool kept;
};

void expectCases(const frontend::ViewVolume& volume, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(volume.mayContain({c.centre, c.radius}), c.kept) << c.what;
}

TEST(ViewVolume, ACameraKeepsWhatReachesIntoItsViewAndDropsTheRest) {
  // Looking down -z from the origin, 90 degrees across, 1:1, from 0.5 to 50:
  // at a distance d the view's edges stand at x, y = +-d.
  const Mat4 camera = glm::perspective(glm::radians(90.0f), 1.0f, 0.5f, 50.0f) * glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
  const float edge = 1 / std::sqrt(2.0f);  // how far from the edge plane a sphere at x = 10 + d is: d * edge
  expectCases(frontend::ViewVolume(camera), {
      {"in the middle", Vec3(0, 0, -10), 1, true},
      {"centre just inside the right edge", Vec3(9.9f, 0, -10), 0.01f, true},
      {"centre outside, rim still inside the right edge", Vec3(11, 0, -10), 1 * edge + 0.05f, true},
      {"just outside the right edge", Vec3(11, 0, -10), 1 * edge - 0.05f, false},
      {"just outside the top edge", Vec3(0, 11, -10), 1 * edge - 0.05f, false},
      {"behind the camera", Vec3(0, 0, 2), 1, false},
      {"straddling the near plane", Vec3(0, 0, 0), 1, true},
      {"beyond the far plane", Vec3(0, 0, -52), 1, false},
      {"reaching back over the far plane", Vec3(0, 0, -50.5f), 1, true},
  });
}

TEST(ViewVolume, TheLightsBoxIsABoxWithFlatSides) {
  // A sun straight overhead, its box 4 across and from y = -1 to 9.
  const Mat4 light = glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 1.0f, 11.0f) * glm::lookAt(Vec3(0, 10, 0), Vec3(0), Vec3(0, 0, 1));
  expectCases(frontend::ViewVolume(light), {
      {"on the ground in the middle", Vec3(0), 0.5f, true},
      {"just inside the side", Vec3(2.4f, 0, 0), 0.5f, true},
      {"just outside the side", Vec3(2.6f, 0, 0), 0.5f, false},
      {"just outside along z", Vec3(0, 0, -2.6f), 0.5f, false},
      {"below the box", Vec3(0, -1.6f, 0), 0.5f, false},
      {"above the box", Vec3(0, 9.6f, 0), 0.5f, false},
  });
}

TEST(ViewVolume, AnItemsSphereFollowsItsModelAndHoldsItsBox) {
  const frontend::Bounds unit{Vec3(-0.5f), Vec3(0.5f)};
  const Mat4 model = glm::scale(glm::translate(Mat4(1), Vec3(3, 0, 0)), Vec3(1, 6, 1));
  const frontend::Sphere s = frontend::boundingSphere(unit, model);
  EXPECT_NEAR(s.centre.x, 3, 1e-5f);
  // The stretched box's far corner (3.5, 3, 0.5) lies inside the sphere.
  EXPECT_LE(glm::length(Vec3(3.5f, 3, 0.5f) - s.centre), s.radius + 1e-5f);
  // A box off the origin in its own space.
  const frontend::Sphere off = frontend::boundingSphere({Vec3(1, 1, 1), Vec3(2, 2, 2)}, Mat4(1));
  EXPECT_NEAR(off.centre.y, 1.5f, 1e-5f);
  EXPECT_NEAR(off.radius, std::sqrt(3.0f) / 2, 1e-5f);
}

TEST(ViewVolume, AMatrixThatProjectsNothingKeepsEverything) {
  expectCases(frontend::ViewVolume(Mat4(0)), {{"anywhere", Vec3(100, -5, 3), 0.1f, true}});
}

}  // namespace
