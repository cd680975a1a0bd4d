// The board's rules unit against the tests' own oracle, and its table
// against the settings' board table and the marker names the scene uses.
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/GameConfi.h"
#include "support/BoardRules.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

namespace {

TEST(BoardRulesTest, EveryMoveFromEveryBoxEndsWhereTheOracleSays) {
  // The start square and every box, each of the six values.
  for (int from = 0; from <= boardModel::kLastBox; ++from) {
    for (int value = 1; value <= 6; ++value) {
      EXPECT_EQ(boardRules::boxAfterMove(from, value), s3d::testing::boxAfterMove(from, value))
          << "from " << from << " by " << value;
    }
  }
}

struct Walk {
  int from, value;
  std::optional<int> end;
};

class WalkEnds : public ::testing::TestWithParam<Walk> {};

TEST_P(WalkEnds, ExactRollOnly) {
  EXPECT_EQ(boardRules::walkEnd(GetParam().from, GetParam().value), GetParam().end);
}

// No bounce back from box 100: a count past it is refused, one onto it is not.
INSTANTIATE_TEST_SUITE_P(Counts, WalkEnds,
                         ::testing::Values(Walk{0, 1, 1}, Walk{95, 5, 100}, Walk{95, 6, std::nullopt},
                                           Walk{99, 1, 100}, Walk{99, 2, std::nullopt}, Walk{16, 1, 17}));

TEST(BoardRulesTest, TheLinksAreTheBoardTablesEntriesWithTheirMarkerNames) {
  GameConfi::initGame();
  std::set<int> starts;
  for (const boardRules::Link& link : boardRules::links()) {
    const bool ladder = link.kind == boardRules::LinkKind::Ladder;
    const std::string name = std::string(ladder ? "ladder" : "snake") + std::to_string(link.from) + "_" +
                             std::to_string(link.to);
    EXPECT_EQ(link.markerName, name);
    EXPECT_EQ(ladder, link.to > link.from) << name;
    EXPECT_EQ(GameConfi::checkForLadderOrSnake(boardModel::columnOf(link.from), boardModel::rowOf(link.from)), name);
    EXPECT_EQ(boardRules::linkAt(link.from), &link);
    starts.insert(link.from);
  }
  EXPECT_EQ(starts.size(), 16u);
  for (int box = 0; box <= boardModel::kLastBox; ++box) {
    if (!starts.contains(box)) {
      EXPECT_EQ(boardRules::linkAt(box), nullptr) << box;
    }
  }
}

}  // namespace
