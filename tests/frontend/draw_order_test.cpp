// The order opaque items are drawn in: what lies on a surface goes before
// the surface from every side the camera may look from, and items that
// reach equally far keep the list's order.
#include "frontend/DrawOrder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using s3d::Mat4;
using s3d::Vec3;

namespace {

struct View {
  const char* what;
  Vec3 eye;
  Vec3 at;
};

TEST(DrawOrder, WhatLiesOnASurfaceGoesBeforeItFromEverySide) {
  // The board's picture, a token on its near corner, a ladder across its
  // far half and the table under it all, listed as a scene lists them:
  // the biggest first.
  const std::vector<frontend::Sphere> spheres = {
      {Vec3(5.5f, -0.2f, 5.5f), 18.9f},  // the table
      {Vec3(5.5f, -0.1f, 5.5f), 7.2f},   // the board
      {Vec3(7.0f, 0.1f, 8.5f), 2.4f},    // a ladder
      {Vec3(1.0f, 0.3f, 1.0f), 0.4f},    // a token
  };
  const auto place = [](const std::vector<std::size_t>& order, std::size_t item) {
    return std::find(order.begin(), order.end(), item) - order.begin();
  };
  const View views[] = {
      {"the overview, straight down", Vec3(5.5f, 14, 5.5f), Vec3(5.5f, 0, 5.5f)},
      {"behind the token, 45 degrees down", Vec3(1, 2, -1), Vec3(1, 0, 1)},
      {"from the far side, low", Vec3(5.5f, 1.5f, 16), Vec3(5.5f, 0, 5.5f)},
      {"from the right, high", Vec3(18, 9, 5.5f), Vec3(5.5f, 0, 5.5f)},
  };
  for (const View& v : views) {
    const Mat4 view = glm::lookAt(v.eye, v.at, std::abs(v.eye.x - v.at.x) + std::abs(v.eye.z - v.at.z) < 1e-3f
                                                       ? Vec3(0, 0, 1)
                                                       : Vec3(0, 1, 0));
    const std::vector<std::size_t> order = frontend::nearestReachFirst(spheres, {0, 1, 2, 3}, view);
    ASSERT_EQ(order.size(), 4u) << v.what;
    EXPECT_LT(place(order, 3), place(order, 1)) << v.what << ": the token before the board";
    EXPECT_LT(place(order, 2), place(order, 1)) << v.what << ": the ladder before the board";
    EXPECT_LT(place(order, 1), place(order, 0)) << v.what << ": the board before the table";
  }
}

TEST(DrawOrder, OnlyTheGivenItemsAndEqualReachesKeepTheirOrder) {
  const Mat4 view = glm::lookAt(Vec3(0, 0, 10), Vec3(0), Vec3(0, 1, 0));
  // Three the same distance away (left, right, middle), one far behind
  // that was not given, one nearer than all.
  const std::vector<frontend::Sphere> spheres = {
      {Vec3(-2, 0, 0), 1}, {Vec3(2, 0, 0), 1}, {Vec3(0, 0, -30), 1}, {Vec3(0, 0, 0), 1}, {Vec3(0, 0, 5), 1},
  };
  EXPECT_EQ(frontend::nearestReachFirst(spheres, {3, 0, 4, 1}, view), (std::vector<std::size_t>{4, 3, 0, 1}));
  EXPECT_TRUE(frontend::nearestReachFirst(spheres, {}, view).empty());
}

}  // namespace
