// Autoplay games under each house rule and with four players: each move in
// the report ends on the box that the rules written out in these tests give,
// the players throw in seat order, and the plain game's report shows none
// of the house rules.
#include "app/Autoplay.h"
#include "board/RuleSet.h"
#include "support/BoardFixture.h"
#include "support/BoardRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace s3d::testing {
namespace {

// What the replays saw, to show that the games did reach each case.
struct Seen {
  int refused = 0;
  int sixes = 0;
  int sentBack = 0;
  int bounced = 0;
  int ladders = 0;
  int snakes = 0;
};

HouseRules referenceRules(const boardRules::RuleSet& rules) {
  HouseRules house;
  house.bounce = rules.bounceBack;
  if (rules.startNeed == boardRules::RuleSet::StartNeed::Six) house.startNeeds = 6;
  if (rules.startNeed == boardRules::RuleSet::StartNeed::OneOrSix) house.startNeeds = 16;
  return house;
}

// Replays one game of the report: the first seat throws the first value;
// each value moves the seat whose turn it is, and the turn passes to the
// next seat, except after a 6 under six-again, whose third in a row puts
// the token back where its turn began.
void expectGameObeys(const nlohmann::json& game, const boardRules::RuleSet& rules, int seats, Seen& seen) {
  std::vector<std::vector<int>> boxes;
  for (int seat = 1; seat <= seats; ++seat) {
    boxes.push_back(game.at("boxes" + std::to_string(seat)).get<std::vector<int>>());
  }
  const std::vector<int> values = game.at("values").get<std::vector<int>>();
  std::vector<int> at(static_cast<std::size_t>(seats), 0);
  std::vector<std::size_t> moves(static_cast<std::size_t>(seats), 0);
  int mover = game.value("first", 1);
  int sixes = 0;
  int turnBegan = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto s = static_cast<std::size_t>(mover - 1);
    if (moves[s] >= boxes[s].size()) break;  // the game ended during this move
    const int value = values[i];
    if (sixes == 0) turnBegan = at[s];
    bool keepsTurn = false;
    int expected = boxAfterMove(at[s], value, referenceRules(rules));
    if (rules.throwAgainOnSix && value == 6) {
      ++seen.sixes;
      if (++sixes == 3) {
        expected = turnBegan;
        sixes = 0;
        ++seen.sentBack;
      } else {
        keepsTurn = true;
      }
    } else {
      sixes = 0;
    }
    if (expected == at[s] && !(rules.throwAgainOnSix && value == 6 && sixes == 0)) ++seen.refused;
    if (at[s] + value > 100 && rules.bounceBack) ++seen.bounced;
    const int walked = at[s] + value;
    if (walked <= 100 && expected != walked && expected != at[s]) {
      (expected > walked ? seen.ladders : seen.snakes) += 1;
    }
    ASSERT_EQ(boxes[s][moves[s]], expected)
        << "value " << i << " (" << value << ") for seat " << mover << " from box " << at[s];
    at[s] = expected;
    ++moves[s];
    if (!keepsTurn) mover = mover % seats + 1;
  }
  const int winner = game.at("winner").get<int>();
  ASSERT_GE(winner, 1);
  EXPECT_EQ(at[static_cast<std::size_t>(winner - 1)], 100);
  for (int seat = 0; seat < seats; ++seat) {
    EXPECT_EQ(moves[static_cast<std::size_t>(seat)], boxes[static_cast<std::size_t>(seat)].size()) << seat + 1;
  }
}

nlohmann::json play(const boardRules::RuleSet& rules, int games, std::uint64_t seed, int seats = 2,
                    std::vector<int> persons = {1}) {
  Engine::get().reset();
  restoreGameDefaults();
  autoplay::Options options;
  options.games = games;
  options.seed = seed;
  options.rules = rules;
  options.seats = seats;
  options.persons = std::move(persons);
  const autoplay::Report report = autoplay::run(options);
  EXPECT_EQ(report.stalled, 0);
  return nlohmann::json::parse(autoplay::toJson(report));
}

boardRules::RuleSet rulesNamed(const std::string& name) {
  boardRules::RuleSet rules;
  std::string error;
  EXPECT_TRUE(boardRules::parseRuleSet(name, rules, error)) << error;
  return rules;
}

class AutoplayRulesTest : public BoardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutoplayRulesTest, EveryMoveOfSeededGamesObeysTheRuleSet) {
  const boardRules::RuleSet rules = rulesNamed(GetParam());
  constexpr int kGames = 6;
  const nlohmann::json report = play(rules, kGames, 5);
  EXPECT_EQ(report.at("rules"), boardRules::ruleSetName(rules));
  Seen seen;
  for (std::size_t g = 0; g < report.at("perGame").size(); ++g) {
    const nlohmann::json& game = report.at("perGame")[g];
    SCOPED_TRACE("game " + std::to_string(g));
    const int first = game.value("first", 1);
    if (rules.firstPlayer == boardRules::RuleSet::FirstPlayer::Alternating) {
      EXPECT_EQ(first, 1 + static_cast<int>(g % 2));
    } else if (rules.firstPlayer == boardRules::RuleSet::FirstPlayer::Fixed) {
      EXPECT_EQ(first, 1);
    }
    expectGameObeys(game, rules, 2, seen);
  }
  if (rules.throwAgainOnSix) {
    EXPECT_GT(seen.sixes, 0);
  }
  if (rules.bounceBack) {
    EXPECT_GT(seen.bounced, 0);
  }
  if (rules.startNeed != boardRules::RuleSet::StartNeed::Any) {
    EXPECT_GT(seen.refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EachRule, AutoplayRulesTest,
                         ::testing::Values("six-again", "bounce", "six-to-start", "one-or-six-to-start",
                                           "random-first", "alternate-first",
                                           "six-again,bounce,one-or-six-to-start,alternate-first"));

class AutoplaySeatsTest : public BoardTest {};

TEST_F(AutoplaySeatsTest, FourSeatsTwoPersonsTwoComputersThrowInSeatOrder) {
  // Classic rules: every value passes the turn to the next seat, whether it
  // was refused, a 6, a snake or a ladder; the replay checks each seat's
  // boxes in turn, so a skipped seat breaks it at once.
  const nlohmann::json report = play({}, 4, 3, 4, {1, 2});
  EXPECT_EQ(report.at("seats"), 4);
  EXPECT_EQ(report.at("persons"), nlohmann::json({1, 2}));
  Seen seen;
  int wins = 0;
  for (const char* key : {"side1Wins", "side2Wins", "side3Wins", "side4Wins"}) wins += report.at(key).get<int>();
  EXPECT_EQ(wins, 4);
  for (const nlohmann::json& game : report.at("perGame")) expectGameObeys(game, {}, 4, seen);
  EXPECT_GT(seen.refused, 0);
  EXPECT_GT(seen.ladders, 0);
  EXPECT_GT(seen.snakes, 0);
}

TEST_F(AutoplaySeatsTest, SixAgainWithFourSeatsKeepsTheTurnAndSendsBackOnTheThird) {
  const boardRules::RuleSet rules = rulesNamed("six-again");
  const nlohmann::json report = play(rules, 4, 9, 4, {2, 4});
  Seen seen;
  for (const nlohmann::json& game : report.at("perGame")) expectGameObeys(game, rules, 4, seen);
  EXPECT_GT(seen.sixes, 0);
}

TEST_F(AutoplaySeatsTest, TheClassicGamesReportNamesNoRulesNorSeats) {
  const nlohmann::json report = play({}, 1, 7);
  EXPECT_FALSE(report.contains("rules"));
  EXPECT_FALSE(report.contains("seats"));
  EXPECT_FALSE(report.contains("side3Wins"));
  EXPECT_FALSE(report.at("perGame")[0].contains("boxes3"));
  EXPECT_FALSE(report.at("perGame")[0].contains("first"));
}

}  // namespace
}  // namespace s3d::testing
