// How a die count becomes a plan of legs, which counts are refused, and
// where the token comes to rest after walking the plan (ladders and snakes
// included), read back from its position.
#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "support/BoardFixture.h"

#include <array>
#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

struct PlanCase {
  int fromBox;
  int count;
  std::array<float, 3> plan;  // ignored when refused
  int cutOff;
  bool refused;
  int restsOn;  // after the walk and any ladder or snake
};

std::ostream& operator<<(std::ostream& out, const PlanCase& c) {
  return out << "box " << c.fromBox << " + " << c.count;
}

class RoutePlan : public BoardTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(RoutePlan, PlansRefusesAndRestsWhereTheBoardSays) {
  const PlanCase c = GetParam();
  loadBoard();
  PlayerMovement& t = token(1);
  const Vec3 start = boardModel::positionOf(c.fromBox);
  t.debugXYMove(static_cast<int>(start.x), static_cast<int>(start.z), c.fromBox, -1);
  label("playersLastBoxValue").setText("-");
  const std::string opening = turnLine();

  controller().moveCharNow(c.count);  // side 1's value

  if (c.refused) {
    EXPECT_EQ(t.toBeMoveBoxNumber, c.fromBox);
    EXPECT_EQ(t.currentBoxNumber, c.fromBox);
    EXPECT_EQ(label("playersLastBoxValue").text(), "-");
    // Only a refusal of side 2's move is shown (the turn cycle's tests).
    EXPECT_EQ(turnLine(), opening);
  } else {
    EXPECT_EQ(t.toX, c.plan);
    EXPECT_EQ(t.nextCutOff, c.cutOff);
    EXPECT_EQ(t.currentBoxNumber, c.fromBox + c.count);
    EXPECT_EQ(t.toBeMoveBoxNumber, c.fromBox + c.count);
    EXPECT_EQ(label("playersLastBoxValue").text(), c.fromBox >= 1 ? std::to_string(c.fromBox) : "-");
  }
  ASSERT_TRUE(runUntil([&] { return !t.isMoving(); }, 30));
  EXPECT_EQ(t.currentBoxNumber, c.restsOn);
  EXPECT_EQ(t.toBeMoveBoxNumber, c.restsOn);
  EXPECT_EQ(boardModel::boxAt(t.bodyPosition()), c.restsOn);
  const int row = boardModel::rowOf(c.restsOn);
  EXPECT_EQ(t.rowCount, row);
  EXPECT_EQ(t.nextCutOff, 10 * row);
  EXPECT_EQ(t.toZ, static_cast<float>(row));
  EXPECT_NEAR(t.transform().eulerAngles().y, row % 2 ? 90.0f : 270.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Moves, RoutePlan,
                         ::testing::Values(PlanCase{0, 4, {4, -1, -1}, 10, false, 14},   // ends on a ladder's foot
                                           PlanCase{7, 6, {10, 10, 8}, 20, false, 13},   // leaves the row
                                           PlanCase{10, 3, {10, 10, 8}, 20, false, 13},  // first leg of length 0
                                           PlanCase{9, 1, {10, -1, -1}, 10, false, 10},  // to the row's last box
                                           PlanCase{15, 5, {1, -1, -1}, 20, false, 20},  // target equals the row's end
                                           PlanCase{18, 5, {1, 1, 3}, 30, false, 23},    // an even row into an odd one
                                           PlanCase{
                                               19, 2, {1, 1, 1}, 30, false, 42},  // lands on the foot of 21's ladder
                                           PlanCase{2, 2, {4, -1, -1}, 10, false, 14},     // passes nothing, ends on 4
                                           PlanCase{96, 4, {1, -1, -1}, 100, false, 100},  // exactly onto box 100
                                           PlanCase{99, 1, {1, -1, -1}, 100, false, 100},
                                           PlanCase{96, 5, {}, 0, true, 96},  // no bounce back from 100
                                           PlanCase{95, 6, {}, 0, true, 95}, PlanCase{99, 2, {}, 0, true, 99}));

class TokenTest : public BoardTest {};

TEST_F(TokenTest, PassingOverALadderFootDoesNotClimb) {
  loadBoard();
  PlayerMovement& t = token(1);
  t.moveMySteps(6);  // from the start over box 4 (a ladder) to box 6
  ASSERT_TRUE(runUntil([&] { return !t.isMoving(); }, 30));
  EXPECT_EQ(t.currentBoxNumber, 6);
}

TEST_F(TokenTest, TheFirstMoveReportsNoLastBoxAndLaterOnesReportTheBoxLeft) {
  loadBoard();
  label("playersLastBoxValue").setText("-");
  controller().moveCharNow(2);  // side 1, from the start square
  EXPECT_EQ(label("playersLastBoxValue").text(), "-");
  // Then the computer's throw moves side 2 from the start square.
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 30));
  EXPECT_EQ(label("playersLastBoxValue").text(), "-");
  ASSERT_TRUE(runUntil([&] { return controller().whosTurn() == "1" && !token(2).isMoving(); }, 30));
  controller().moveCharNow(3);
  EXPECT_EQ(label("playersLastBoxValue").text(), "2");
}

TEST_F(TokenTest, TheHeadingFacesTheNextRowOnlyWhileSteppingUp) {
  loadBoard();
  PlayerMovement& t = token(1);
  t.debugXYMove(8, 1, 8, -1);
  t.moveMySteps(4);  // 8 -> 12: two boxes along +x, one up, one along -x
  bool sawStepUp = false;
  ASSERT_TRUE(runUntil(
      [&] {
        const float heading = t.transform().eulerAngles().y;
        if (t.startYMoveNow) {
          sawStepUp = true;
          EXPECT_NEAR(heading, 0.0f, 1e-3f) << "stepping up faces +z";
        } else if (t.startXMoveNow && t.bodyPosition().z < 1.5f) {
          EXPECT_NEAR(heading, 90.0f, 1e-3f) << "row 1 faces +x";
        } else if (t.startXMoveNow) {
          EXPECT_NEAR(heading, 270.0f, 1e-3f) << "row 2 faces -x";
        }
        return !t.isMoving();
      },
      30));
  EXPECT_TRUE(sawStepUp);
  EXPECT_EQ(t.currentBoxNumber, 12);
}

TEST_F(TokenTest, ResetPutsTheTokenBackOnTheStartAndOpensTheDie) {
  loadBoard();
  PlayerMovement& t = token(1);
  t.debugXYMove(5, 3, 25, 3);
  DieApplyFource::enableClickNow = false;
  controller().resetGame();  // both tokens back, and the die may be thrown
  EXPECT_EQ(t.bodyPosition(), Vec3(0, 0, 1));
  EXPECT_EQ(t.currentBoxNumber, 0);
  EXPECT_EQ(t.nextCutOff, 10);
  EXPECT_EQ(t.rowCount, 1);
  EXPECT_EQ(t.debugDiceMove, 3);  // the debug count stays
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  EXPECT_NEAR(t.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TokenTest, ADebugCountReplacesTheDieValue) {
  loadBoard();
  PlayerMovement& t = token(1);
  t.debugXYMove(0, 1, 0, 2);
  t.moveMySteps(5);
  EXPECT_EQ(t.toBeMoveBoxNumber, 2);
}

}  // namespace
}  // namespace s3d::testing
