// How the board reads from its overview in the window, at the default size
// and in a small window: every box's number shows whole, whatever ladder or
// snake passes by, and the board stands on a wooden table, not in the sky.
#include "WindowShotTest.h"
#include "board/BoardModel.h"
#include "models/BoardArt.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/BoardLayout.h"
#include "scenes/BoardSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace s3d;
using Shot = frontend::Image;

namespace {

class BoardLookTest : public s3d::testing::WindowShotTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    WindowShotTest::SetUp();
    openWindow(GetParam().first, GetParam().second);
  }
  // The ladders' and snakes' models, and the objects that draw them.
  static std::vector<GameObject*> linkModels() {
    std::vector<GameObject*> out;
    for (const auto& o : Engine::get().objects()) {
      if (o->name().starts_with("ladder model") || o->name().starts_with("snake model")) out.push_back(o.get());
    }
    return out;
  }
  void keepShot(const Shot& shot, const std::string& name) {
    if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) {
      frontend::writePng(shot, std::string(keep) + "/" + name + "-" + std::to_string(shot.height) + ".png");
    }
  }
};

TEST_P(BoardLookTest, NoLadderOrSnakeCoversANumber) {
  SceneManager::loadScene("boardGame");
  frames(4);
  const std::vector<GameObject*> links = linkModels();
  ASSERT_EQ(links.size(), 16u);
  // Their shadows fall across numbers and leave them readable: only what
  // the models themselves cover counts.
  for (GameObject* link : links) link->getComponent<MeshRenderer>()->setCastShadows(false);
  // The die still falls to where it waits between the two pictures.
  die().setActive(false);
  const Shot with = capture();
  keepShot(with, "board-links");
  for (GameObject* link : links) link->setActive(false);
  const Shot without = capture();
  ASSERT_EQ(with.width, without.width);

  const models::BoardFace face = models::routedFace(scenes::board::boardPlan());
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const models::NumberArea area = numberArea(face, box);
    const Vec2 a = screenOf({area.minX, 0, area.minZ});
    const Vec2 b = screenOf({area.maxX, 0, area.maxZ});
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x))), x1 = static_cast<int>(std::ceil(std::max(a.x, b.x)));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y))), y1 = static_cast<int>(std::ceil(std::max(a.y, b.y)));
    ASSERT_GT(x1 - x0, 4) << "box " << box << "'s number is too small to test";
    int covered = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (glm::length(Vec3(pixel(with, x, y)) - Vec3(pixel(without, x, y))) > 0.12f) ++covered;
      }
    }
    // A stray pixel of a model's soft edge reads; a rail across a digit does not.
    EXPECT_LE(covered, 2) << "box " << box << ": " << covered << " of " << (x1 - x0) * (y1 - y0)
                          << " pixels of its number are covered";
  }
}

TEST_P(BoardLookTest, TheBoardStandsOnAWoodenTable) {
  SceneManager::loadScene("boardGame");
  frames(4);
  const Shot shot = capture();
  keepShot(shot, "board-table");
  // Beside the rim, on both sides of the board and above and below it,
  // clear of the rim's shadow.
  const float away = scenes::board::kRimThickness + 1.5f;
  const float table = -scenes::board::kBoardThickness;
  const Vec3 beside[] = {{scenes::board::kBoardMinX - away, table, 5.5f},
                         {scenes::board::kBoardMaxX + away, table, 5.5f},
                         {5.5f, table, scenes::board::kBoardMinZ - away},
                         {5.5f, table, scenes::board::kBoardMaxZ + away}};
  const Vec3 wood = Vec3(models::kTableColour);
  for (const Vec3& at : beside) {
    const Vec2 p = screenOf(at);
    if (p.x < 0 || p.y < 0 || p.x >= shot.width || p.y >= shot.height) continue;
    const Vec3 seen = Vec3(pixel(shot, static_cast<int>(p.x), static_cast<int>(p.y)));
    SCOPED_TRACE("at " + std::to_string(at.x) + ", " + std::to_string(at.z));
    // Lit by the sun and the sky, the wood keeps its warm brown: red over
    // green over blue, and near its own colour.
    EXPECT_GT(seen.x, seen.y);
    EXPECT_GT(seen.y, seen.z);
    EXPECT_LT(glm::length(seen - wood), 0.2f) << seen.x << ", " << seen.y << ", " << seen.z;
  }
  // The corners of the screen, farthest from the board, show the table too.
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{shot.width - 3, shot.height - 3}}) {
    const Vec3 seen = Vec3(pixel(shot, x, y));
    EXPECT_LT(glm::length(seen - wood), 0.25f) << "corner " << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardLookTest, ::testing::Values(std::pair{1280, 720}, std::pair{800, 450}),
                         [](const auto& info) { return std::to_string(info.param.second) + "Lines"; });

}  // namespace
