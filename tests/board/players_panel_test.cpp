// The players' panel on the board: its rows follow each throw and the
// hand-over of the turn, and the drawn models of tokens that come to share
// a box stand apart, and back on their tokens once they part.
#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DisplayDieValue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"
#include "screens/PlayersPanel.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace s3d::testing {
namespace {

class PlayersPanelTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
    findPanel();
  }
  void findPanel() {
    panel_ = GameObject::find("playersPanel")->getComponent<PlayersPanel>();
    ASSERT_NE(panel_, nullptr);
    ASSERT_GE(panel_->rows.size(), 2u);
  }
  std::string boxRow(int side) const { return panel_->rows[static_cast<std::size_t>(side - 1)].box->text(); }
  void place(PlayerMovement& t, int box) {
    const Vec3 p = boardModel::positionOf(box);
    t.debugXYMove(static_cast<int>(p.x), static_cast<int>(p.z), box, -1);
  }
  static Vec3 modelOffset(PlayerMovement& t) {
    Transform* model = t.transform().find(kTokenModelObject);
    return model ? model->localPosition() : Vec3(-1000);
  }
  PlayersPanel* panel_ = nullptr;
};

TEST_F(PlayersPanelTest, RowsFollowEachThrowAndTheHandOverOfTheTurn) {
  run.frames(2);
  EXPECT_EQ(boxRow(1), "Start  -  to play");
  EXPECT_EQ(boxRow(2), "Start");
  const auto box = [&](int side) { return "Box " + std::to_string(token(side).currentBoxNumber); };
  // A reading of the die names the box the token goes to and passes the turn.
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  run.frames(1);
  EXPECT_EQ(boxRow(1), box(1));
  EXPECT_EQ(boxRow(2), "Start  -  to play");
  // The computer's throw, once the token has walked, hands it back.
  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 20));
  run.frames(1);
  EXPECT_EQ(boxRow(1), box(1) + "  -  to play");
  EXPECT_EQ(boxRow(2), box(2));
}

TEST_F(PlayersPanelTest, ATurnPassingWithNoTokenMovingMovesTheMark) {
  // Needing a 6 to leave the start, any other value passes the turn and
  // leaves everything on the board where it was.
  GameConfi::rules.startNeed = boardRules::RuleSet::StartNeed::Six;
  loadBoard();
  findPanel();
  run.frames(2);
  // The throw lands on a 3 whatever the physics would give.
  reading().setDiceValue(3);
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  ASSERT_EQ(values[0], 3);
  run.frames(1);
  EXPECT_EQ(boxRow(1), "Start");
  EXPECT_EQ(boxRow(2), "Start  -  to play");
}

TEST_F(PlayersPanelTest, TheMarkReachesTheThirdSeat) {
  GameConfi::seats = {{GameConfi::GameChars::Spider, true, "Ann"},
                      {GameConfi::GameChars::Minotaur, false, ""},
                      {GameConfi::GameChars::KnighChar, false, ""}};
  loadBoard();
  findPanel();
  ASSERT_GE(panel_->rows.size(), 3u);
  tap();
  ASSERT_TRUE(runUntil([&] { return controller().sideToMove() == 3; }, 30));
  run.frames(1);
  EXPECT_EQ(boxRow(3), "Start  -  to play");
  EXPECT_EQ(boxRow(1).find("to play"), std::string::npos) << boxRow(1);
  EXPECT_EQ(boxRow(2).find("to play"), std::string::npos) << boxRow(2);
}

TEST_F(PlayersPanelTest, ModelsOfTokensOnOneBoxStandApartAndComeBackWhenTheyPart) {
  place(token(1), 5);
  place(token(2), 9);
  run.frames(2);
  EXPECT_EQ(modelOffset(token(1)), Vec3(0));
  EXPECT_EQ(modelOffset(token(2)), Vec3(0));
  place(token(2), 5);
  run.frames(2);
  EXPECT_NEAR(glm::length(modelOffset(token(1))), PlayersPanel::kSpacing / 2, 1e-4f);
  EXPECT_NEAR(glm::length(modelOffset(token(2))), PlayersPanel::kSpacing / 2, 1e-4f);
  place(token(2), 9);
  run.frames(2);
  EXPECT_EQ(modelOffset(token(1)), Vec3(0));
  EXPECT_EQ(modelOffset(token(2)), Vec3(0));
}

TEST(PlayersPanelSpread, TokensShareABoxByTheirDistanceOnThePlaneNotByEitherAxisAlone) {
  // Near the distance along a diagonal shares, though neither axis alone is
  // that far; as far along one axis does not, nor does height.
  const float s = PlayersPanel::kSpacing;
  struct Case {
    Vec3 other;
    bool shared;
  };
  const Case cases[] = {
      {{0.3f, 0, 0.3f}, true},  {{-0.3f, 0, -0.3f}, true}, {{0.32f, 0, 0.32f}, false},
      {{0.45f, 0, 0}, false},   {{0, 0, -0.45f}, false},   {{0.44f, 0, 0}, true},
      {{0, 5, 0}, true},        {{0.5f, 0, 0.01f}, false},
  };
  for (const Case& c : cases) {
    const auto offsets = PlayersPanel::spreadOnShared({Vec3(2, 0, 1), Vec3(2, 0, 1) + c.other});
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], c.shared ? Vec3(-s / 2, 0, 0) : Vec3(0))
        << c.other.x << ", " << c.other.y << ", " << c.other.z;
  }
}

}  // namespace
}  // namespace s3d::testing
