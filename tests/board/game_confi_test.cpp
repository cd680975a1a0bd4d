// The board table and the board model: where the boxes lie, how positions
// read back as boxes, and what the table holds.
#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "engine/log/LogCapture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Checks the table of ladder and snake entries against the numbering of the boxes on the board.
// Lookups go by column and row, and the box number in an entry's text is compared with what the
// board model reads at the same cell. The table and the game settings are process-wide, so tests
// that need an entry fill the table first, while tests of starting values run in a child process
// that no earlier test has touched.
TEST(GameConfiTest, BeforeTheBoardIsFilledEveryLookupIsEmpty) {
  // The table is process-wide; a fresh process shows it as it starts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the test program anew for the child, so tables filled by earlier
  // tests are not inherited. Only the exit code comes back, hence the single flag folded over all
  // 121 cells.
  EXPECT_EXIT(
      {
        bool empty = true;
        for (int x = 0; x <= 10; ++x) {
          for (int z = 0; z <= 10; ++z) empty = empty && GameConfi::checkForLadderOrSnake(x, z).empty();
        }
        std::exit(empty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct Lookup {
  int column, row;
  const char* entry;
};

class TableLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(TableLookup, AnswersTheEntryOrEmpty) {
  GameConfi::initGame();
  GameConfi::initGame();  // filling twice changes nothing
  EXPECT_EQ(GameConfi::checkForLadderOrSnake(GetParam().column, GetParam().row), GetParam().entry);
}

// Box 17 lies at column 4 of row 2, because even rows count from column 10 down; cells off the
// diagonal would also expose swapped indices.
INSTANTIATE_TEST_SUITE_P(Cells, TableLookup,
                         ::testing::Values(Lookup{1, 1, "ladder1_38"}, Lookup{4, 2, "snake17_7"},
                                           Lookup{10, 6, "ladder51_67"}, Lookup{3, 10, "snake98_79"}, Lookup{2, 2, ""},
                                           Lookup{0, 0, ""}, Lookup{10, 10, ""}, Lookup{1, 10, ""}));

TEST(GameConfiTest, SixteenEntriesEachOnTheBoxItsTextNames) {
  GameConfi::initGame();
  int filled = 0;
  for (int x = 0; x <= 10; ++x) {
    for (int z = 0; z <= 10; ++z) {
      const std::string entry = GameConfi::checkForLadderOrSnake(x, z);
      if (entry.empty()) continue;
      ++filled;
      // Index 0 exists in both directions but must stay empty, since boxes 1 to 100 use columns
      // and rows 1 to 10.
      EXPECT_TRUE(x >= 1 && z >= 1) << entry;
      // "ladder28_84": the number before "_" is the box of the cell.
      const auto digits = entry.find_first_of("0123456789");
      // For "ladder28_84" the digits start at 6 and "_" is at 8, so two characters give 28, the
      // box at column 8 of row 3.
      const int from = std::stoi(entry.substr(digits, entry.find('_') - digits));
      EXPECT_EQ(boardModel::boxAt({static_cast<float>(x), 0, static_cast<float>(z)}), from) << entry;
    }
  }
  // Without the count, a missing entry would pass unnoticed, as empty cells are skipped.
  EXPECT_EQ(filled, 16);
}

TEST(GameConfiTest, IndicesOutsideTheTableAreLoggedAndAnswerEmpty) {
  GameConfi::initGame();
  s3d::log::LogCapture capture;
  EXPECT_EQ(GameConfi::checkForLadderOrSnake(11, 1), "");
  EXPECT_EQ(GameConfi::checkForLadderOrSnake(1, -1), "");
  EXPECT_EQ(capture.count("outside the board table"), 2);
}

TEST(GameConfiTest, DefaultsOfAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = GameConfi::charMoveSpeed == 1 && GameConfi::charPlayer1 == GameConfi::GameChars::Spider &&
                        GameConfi::charPlayer2 == GameConfi::GameChars::Minotaur && GameConfi::vol == 1.0f &&
                        !GameConfi::isAdSkip && !GameConfi::canAskfeedBack && !GameConfi::ratedApp &&
                        !GameConfi::isAppOpened && !GameConfi::isMultiplayerGame && GameConfi::seats.empty() &&
                        GameConfi::rules.isDefault() && GameConfi::gamesBegun == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GameConfiTest, CharacterNamesAndValues) {
  EXPECT_EQ(gameCharName(GameConfi::GameChars::KnighChar), "KnighChar");
  EXPECT_EQ(gameCharName(GameConfi::GameChars::Horse), "Horse");
  EXPECT_EQ(static_cast<int>(GameConfi::GameChars::Spider), 3);
  EXPECT_EQ(gameCharName(static_cast<GameConfi::GameChars>(9)), "9");
  EXPECT_FALSE(isGameChar(8));
  EXPECT_TRUE(isGameChar(0));
}

struct Place {
  int box;
  float x, z;
};

class BoardPlaces : public ::testing::TestWithParam<Place> {};

TEST_P(BoardPlaces, BoxToPositionAndBack) {
  const Place p = GetParam();
  const s3d::Vec3 at = boardModel::positionOf(p.box);
  EXPECT_EQ(at.x, p.x);
  EXPECT_EQ(at.z, p.z);
  EXPECT_EQ(boardModel::boxAt(at), p.box);
  // Anywhere inside the unit square from that point reads the same box.
  EXPECT_EQ(boardModel::boxAt({p.x + 0.99f, 3, p.z + 0.5f}), p.box);
}

// Box 0 is the start, left of box 1. The pairs 10 and 11, 20 and 21 pin the turns, where the
// column stays and the row rises.
INSTANTIATE_TEST_SUITE_P(Boxes, BoardPlaces,
                         ::testing::Values(Place{0, 0, 1}, Place{1, 1, 1}, Place{10, 10, 1}, Place{11, 10, 2},
                                           Place{20, 1, 2}, Place{21, 1, 3}, Place{38, 3, 4}, Place{64, 4, 7},
                                           Place{91, 10, 10}, Place{100, 1, 10}));

}  // namespace
