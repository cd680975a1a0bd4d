// How a win's confetti shows in the window: over the board around the end
// panel, never over the panel's text.
#include "WindowShotTest.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "screens/PauseMenuScript.h"
#include "screens/WinCelebration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace s3d;
using Shot = frontend::Image;

namespace {

// Finds confetti by subtraction: one shot is taken with the pieces in view and another after they
// are switched off, and pixels that differ are counted inside or outside the panel's rectangle.
// That rectangle uses fixed pixel offsets, so it relies on the 1280 by 720 window opened in SetUp.
class WinLookTest : public s3d::testing::WindowShotTest {
 protected:
  void SetUp() override {
    WindowShotTest::SetUp();
    openWindow(1280, 720);
  }
  static bool differs(const Shot& a, const Shot& b, int x, int y) {
    // A lone channel must shift by more than 0.08, but 0.05 in all three also counts, as their
    // combined distance is about 0.087.
    return glm::length(Vec3(a.at(x, y)) - Vec3(b.at(x, y))) > 0.08f;
  }
};

TEST_F(WinLookTest, ConfettiShowsAroundTheEndPanelAndLeavesItsTextAlone) {
  SceneManager::loadScene("boardGame");
  frames(4);
  PauseMenuScript& screens = *PauseMenuScript::classInstance;
  screens.showWinPanel(true, "Won the game!!!", true);
  frames(36);
  const Shot with = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) frontend::writePng(with, std::string(keep) + "/win.png");
  ASSERT_TRUE(screens.celebration);
  for (GameObject* piece : screens.celebration->pieces()) piece->setActive(false);
  const Shot without = capture();
  ASSERT_EQ(with.width, without.width);

  // The panel stands in the middle of the screen (640 by 430 at 720 lines).
  const int left = with.width / 2 - 300, right = with.width / 2 + 300;
  // The tested box is 600 by 390, 20 pixels inside the panel on each side, so confetti over the
  // panel's rim counts as around it.
  const int top = with.height / 2 - 195, bottom = with.height / 2 + 195;
  int around = 0, onPanel = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (!differs(with, without, x, y)) continue;
      (x >= left && x < right && y >= top && y < bottom ? onPanel : around) += 1;
    }
  }
  EXPECT_GT(around, 2000) << "confetti in view around the panel";
  EXPECT_EQ(onPanel, 0) << "the panel and its text stay as they are";
}

}  // namespace
