// The board's rules unit against the tests' own reference, and its table
// against the settings' board table and the marker names the scene uses.
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/GameConfi.h"
#include "board/RuleSet.h"
#include "support/BoardRules.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

namespace {

// The two implementations are compared move by move under the default rules, with the last box
// itself included as a starting point. Any disagreement prints its box and value, and the loop
// carries on, so one run lists them all.
TEST(BoardRulesTest, EveryMoveFromEveryBoxEndsWhereTheReferenceSays) {
  // The start square and every box, each of the six values.
  for (int from = 0; from <= boardModel::kLastBox; ++from) {
    for (int value = 1; value <= 6; ++value) {
      EXPECT_EQ(boardRules::boxAfterMove(from, value), s3d::testing::boxAfterMove(from, value))
          << "from " << from << " by " << value;
    }
  }
}

// An empty end stands for a refused count, so a case can tell "may not move" from every real box
// number.
struct Walk {
  int from, value;
  std::optional<int> end;
};

class WalkEnds : public ::testing::TestWithParam<Walk> {};

TEST_P(WalkEnds, ExactRollOnly) {
  // Compares optionals: a refusal matches only an empty end. The walk ends before any ladder or
  // snake is taken: from 16 by 1 it ends on 17, although snake17_7 starts there, so following the
  // link is left to boxAfterMove.
  EXPECT_EQ(boardRules::walkEnd(GetParam().from, GetParam().value), GetParam().end);
}

// No bounce back from box 100: a count past it is refused, one onto it is not.
INSTANTIATE_TEST_SUITE_P(Counts, WalkEnds,
                         ::testing::Values(Walk{0, 1, 1}, Walk{95, 5, 100}, Walk{95, 6, std::nullopt},
                                           Walk{99, 1, 100}, Walk{99, 2, std::nullopt}, Walk{16, 1, 17}));

TEST(BoardRulesTest, EveryMoveUnderEachHouseRuleEndsWhereTheReferenceSays) {
  using Need = boardRules::RuleSet::StartNeed;
  for (const bool bounce : {false, true}) {
    for (const Need need : {Need::Any, Need::Six, Need::OneOrSix}) {
      // Built anew for each combination, so the fields not set here keep their defaults and
      // nothing carries over from the round before.
      boardRules::RuleSet rules;
      rules.bounceBack = bounce;
      rules.startNeed = need;
      s3d::testing::HouseRules reference;
      reference.bounce = bounce;
      // The reference holds the start need as a number where the rules use an enum: Any becomes 0,
      // Six becomes 6 and OneOrSix becomes 16. A new enum value would fall through to 0 here and
      // be compared as Any.
      reference.startNeeds = need == Need::Six ? 6 : need == Need::OneOrSix ? 16 : 0;
      for (int from = 0; from <= boardModel::kLastBox; ++from) {
        for (int value = 1; value <= 6; ++value) {
          EXPECT_EQ(boardRules::boxAfterMove(from, value, rules), s3d::testing::boxAfterMove(from, value, reference))
              << boardRules::ruleSetName(rules) << ": from " << from << " by " << value;
        }
      }
    }
  }
}

struct RuledWalk {
  // The rules as comma-separated names, in the form parseRuleSet reads.
  const char* rules;
  int from, value;
  std::optional<int> end;
};

class RuledWalkEnds : public ::testing::TestWithParam<RuledWalk> {};

TEST_P(RuledWalkEnds, EndWhereTheRuleSays) {
  boardRules::RuleSet rules;
  std::string error;
  // Must stop the case on failure: a refused list leaves the default rules in place, and the walk
  // below would then be checked against the wrong rule.
  ASSERT_TRUE(boardRules::parseRuleSet(GetParam().rules, rules, error)) << error;
  // With bounce, 99 by 3 counts to 102, which is 2 too many, so the walk ends on 98. The six-again
  // case expects 95 by 6 to be refused as in the classic game, because that rule does not change
  // where a walk ends.
  EXPECT_EQ(boardRules::walkEnd(GetParam().from, GetParam().value, rules), GetParam().end);
}

// Bounce: back by the excess, onto a snake's head too (98); exact onto 100
// stays exact. Leaving the start: only the values the rule names, and only
// from the start square.
INSTANTIATE_TEST_SUITE_P(
    HouseRules, RuledWalkEnds,
    ::testing::Values(RuledWalk{"bounce", 99, 3, 98}, RuledWalk{"bounce", 95, 6, 99}, RuledWalk{"bounce", 96, 4, 100},
                      RuledWalk{"bounce", 100, 6, 94}, RuledWalk{"six-to-start", 0, 5, std::nullopt},
                      RuledWalk{"six-to-start", 0, 6, 6}, RuledWalk{"six-to-start", 3, 2, 5},
                      RuledWalk{"one-or-six-to-start", 0, 1, 1}, RuledWalk{"one-or-six-to-start", 0, 2, std::nullopt},
                      RuledWalk{"one-or-six-to-start,bounce", 0, 6, 6}, RuledWalk{"six-again", 95, 6, std::nullopt}));

TEST(RuleSetTest, NamesReadBackAndTheDefaultIsClassic) {
  EXPECT_EQ(boardRules::ruleSetName({}), "classic");
  boardRules::RuleSet rules;
  std::string error;
  ASSERT_TRUE(boardRules::parseRuleSet("alternate-first,bounce,six-again,six-to-start", rules, error)) << error;
  // Names come out in a fixed order, whatever the order they were given in: alternate-first was
  // read first but is written last.
  EXPECT_EQ(boardRules::ruleSetName(rules), "six-again,bounce,six-to-start,alternate-first");
  boardRules::RuleSet again;
  ASSERT_TRUE(boardRules::parseRuleSet(boardRules::ruleSetName(rules), again, error));
  EXPECT_EQ(again, rules);
  // The set being parsed into still holds four rules from the step above, so this also shows that
  // a parse replaces the old rules and does not add to them.
  ASSERT_TRUE(boardRules::parseRuleSet("classic", again, error));
  EXPECT_TRUE(again.isDefault());
  // A refused list leaves the rules as they were.
  EXPECT_FALSE(boardRules::parseRuleSet("bounce,", rules, error));
  EXPECT_EQ(boardRules::ruleSetName(rules), "six-again,bounce,six-to-start,alternate-first");
}

// Seats count from 1, while the last two arguments count from 0. Each rule reads at most one of
// those two.
TEST(RuleSetTest, TheFirstSeatIsFixedAlternatesOrIsThePick) {
  boardRules::RuleSet rules;
  // The default rule gives seat 1 although both later arguments are non-zero, so it ignores them.
  EXPECT_EQ(boardRules::firstSeat(rules, 4, 3, 2), 1);
  rules.firstPlayer = boardRules::RuleSet::FirstPlayer::Alternating;
  EXPECT_EQ(boardRules::firstSeat(rules, 2, 0, 0), 1);
  EXPECT_EQ(boardRules::firstSeat(rules, 2, 1, 0), 2);
  // Alternating takes the third argument modulo the number of seats, plus 1: 5 with 3 seats leaves
  // 2 and gives seat 3, and 6 wraps round to seat 1.
  EXPECT_EQ(boardRules::firstSeat(rules, 3, 5, 0), 3);
  EXPECT_EQ(boardRules::firstSeat(rules, 3, 6, 0), 1);
  rules.firstPlayer = boardRules::RuleSet::FirstPlayer::Random;
  // Random draws nothing itself: the caller passes the pick, and the seat is that pick plus 1, so
  // 3 gives seat 4.
  EXPECT_EQ(boardRules::firstSeat(rules, 4, 0, 3), 4);
  EXPECT_EQ(boardRules::firstSeat(rules, 4, 0, 0), 1);
}

TEST(BoardRulesTest, TheLinksAreTheBoardTablesEntriesWithTheirMarkerNames) {
  GameConfi::initGame();
  std::set<int> starts;
  for (const boardRules::Link& link : boardRules::links()) {
    const bool ladder = link.kind == boardRules::LinkKind::Ladder;
    // The kind and the two boxes make the name, as in ladder1_38. The same string must come from
    // the link and from the settings' lookup, or the two tables have drifted apart.
    const std::string name = std::string(ladder ? "ladder" : "snake") + std::to_string(link.from) + "_" +
                             std::to_string(link.to);
    EXPECT_EQ(link.markerName, name);
    // The kind must agree with the direction: a ladder goes up, and a link that does not is a
    // snake.
    EXPECT_EQ(ladder, link.to > link.from) << name;
    EXPECT_EQ(GameConfi::checkForLadderOrSnake(boardModel::columnOf(link.from), boardModel::rowOf(link.from)), name);
    // Compares addresses, not contents: linkAt must hand out the very entry that links() lists,
    // not a copy.
    EXPECT_EQ(boardRules::linkAt(link.from), &link);
    starts.insert(link.from);
  }
  // A set drops duplicates, so two links leaving the same box would make this count fall short.
  EXPECT_EQ(starts.size(), 16u);
  for (int box = 0; box <= boardModel::kLastBox; ++box) {
    if (!starts.contains(box)) {
      // The start square and the last box are asked too, and a box without a link must give null.
      EXPECT_EQ(boardRules::linkAt(box), nullptr) << box;
    }
  }
}

}  // namespace
