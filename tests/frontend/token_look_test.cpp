// How the tokens read from the board's overview in the window: each stands
// on a base in its player's colour that a screenshot shows, at the default
// size and in a small window, and two tokens on one box stand apart.
#include "board/MainGameObject.h"
#include "WindowShotTest.h"
#include "models/BoardArt.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "screens/PlayersPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

using namespace s3d;
using Shot = frontend::Image;

namespace {

class TokenLookTest : public s3d::testing::WindowShotTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    WindowShotTest::SetUp();
    openWindow(GetParam().first, GetParam().second);
  }
  // Pixels within `radius` of a screen point whose colour is close to `colour`.
  static int pixelsOf(const Shot& shot, Vec2 centre, float radius, Color colour) {
    int count = 0;
    const int r = static_cast<int>(std::ceil(radius));
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (dx * dx + dy * dy > radius * radius) continue;
        const int x = static_cast<int>(centre.x) + dx;
        const int y = static_cast<int>(centre.y) + dy;
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
        const Vec4 c = pixel(shot, x, y);
        // Light and shade change the brightness a little, not the colour.
        if (std::abs(c.x - colour.r) < 0.16f && std::abs(c.y - colour.g) < 0.16f && std::abs(c.z - colour.b) < 0.16f) {
          ++count;
        }
      }
    }
    return count;
  }
  static Vec3 baseOf(const GameObject& token) {
    for (const Transform* model : token.transform().children()) {
      for (const Transform* base : model->children()) {
        if (base->gameObject().name() == kTokenBaseObject) return base->position();
      }
    }
    ADD_FAILURE() << token.name() << " has no base";
    return token.transform().position();
  }
};

TEST_P(TokenLookTest, EachTokenStandsOnItsPlayersColourAndTwoOnOneBoxStandApart) {
  GameConfi::charPlayer1 = GameConfi::GameChars::KnighChar;
  GameConfi::charPlayer2 = GameConfi::GameChars::Spider;
  SceneManager::loadScene("boardGame");
  frames(4);
  const Shot shot = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) {
    frontend::writePng(shot, std::string(keep) + "/tokens-" + std::to_string(shot.height) + ".png");
  }
  MainGameObject& game = controller();
  ASSERT_NE(game.player(1), nullptr);
  ASSERT_NE(game.player(2), nullptr);
  // Both start on one square: the game reads them there, the picture does not.
  ASSERT_LT(glm::length(game.player(1)->transform().position() - game.player(2)->transform().position()), 0.01f);

  Vec2 centres[2];
  float radius = 0;
  for (int side = 1; side <= 2; ++side) {
    const Vec3 base = baseOf(*game.player(side));
    centres[side - 1] = screenOf(base);
    radius = glm::length(screenOf(base + Vec3(models::kTokenBaseRadius, 0, 0)) - centres[side - 1]);
    // A base of a few pixels across would be the smudge this guards against.
    ASSERT_GT(radius, shot.height / 90.0f) << "the base is too small to read";
    const int own = pixelsOf(shot, centres[side - 1], radius, PlayersPanel::seatColour(side));
    const float ring = 3.14159f * radius * radius;
    SCOPED_TRACE("side " + std::to_string(side));
    // The figure stands in the middle; its colour shows around it.
    EXPECT_GT(own, static_cast<int>(ring * 0.3f)) << "of " << ring << " pixels of the base";
    const int other = pixelsOf(shot, centres[side - 1], radius * 0.8f, PlayersPanel::seatColour(3 - side));
    EXPECT_LT(other, static_cast<int>(ring * 0.05f)) << "the other token's base shows inside this one's";
  }
  EXPECT_GE(glm::length(centres[0] - centres[1]), 2 * radius) << "the two bases overlap";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TokenLookTest, ::testing::Values(std::pair{1280, 720}, std::pair{800, 450}),
                         [](const auto& info) { return std::to_string(info.param.second) + "Lines"; });

TEST(TokenSpread, TokensOnOneBoxSpreadAndTokensApartStayPut) {
  const float s = PlayersPanel::kSpacing;
  struct Case {
    std::vector<Vec3> positions;
    std::vector<Vec3> offsets;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {3, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
      {{{2, 0, 1}, {2, 0.3f, 1}}, {{-s / 2, 0, 0}, {s / 2, 0, 0}}},
      {{{2, 0, 1}, {5, 0, 1}, {2.1f, 0, 1}}, {{-s / 2, 0, 0}, {0, 0, 0}, {s / 2, 0, 0}}},
      {{{1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
       {{-s / 2, 0, -s / 2}, {s / 2, 0, -s / 2}, {-s / 2, 0, s / 2}, {s / 2, 0, s / 2}}},
  };
  for (const Case& c : cases) {
    const auto offsets = PlayersPanel::spreadOnShared(c.positions);
    ASSERT_EQ(offsets.size(), c.offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      EXPECT_LT(glm::length(offsets[i] - c.offsets[i]), 1e-5f) << "token " << i << " of " << offsets.size();
    }
  }
}

}  // namespace
