// Headless autoplay: seeded whole games that follow the board's rules move
// by move, give the same report for the same seed, and count stalls.
#include "app/Autoplay.h"
#include "support/TempDir.h"
#include "support/BoardFixture.h"
#include "support/BoardRules.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace s3d::testing {
namespace {

class AutoplayTest : public BoardTest {};

// Replays the values of a game against the board's rules: side 1 moves on
// the first value, then the sides alternate.
void expectGameFollowsTheRules(const autoplay::GameRecord& game) {
  // Both tokens start off the board at 0; index 0 is side 1 and index 1 is side 2.
  int box[2] = {0, 0};
  std::size_t moves[2] = {0, 0};
  const std::vector<int>* boxes[2] = {&game.boxes1, &game.boxes2};
  for (std::size_t i = 0; i < game.values.size(); ++i) {
    // Value 0 is side 1's, value 1 side 2's, value 2 side 1's again; a 6 or a refused move gives
    // no second turn.
    const int side = static_cast<int>(i % 2);
    // The last value may have been thrown without its move being recorded, so this stops before
    // reading past the end of the side's boxes.
    if (moves[side] >= boxes[side]->size()) break;  // the game ended during this move
    const int expected = boxAfterMove(box[side], game.values[i]);
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ((*boxes[side])[moves[side]], expected)
        << "value " << i << " (" << game.values[i] << ") for side " << side + 1 << " from box " << box[side];
    box[side] = expected;
    ++moves[side];
  }
  // Needs a finished game: winner must be 1 or 2 here, while a stalled game has 0, which gives no
  // valid index.
  EXPECT_EQ(box[game.winner - 1], 100);
  EXPECT_EQ(moves[0], game.boxes1.size());
  EXPECT_EQ(moves[1], game.boxes2.size());
}

TEST_F(AutoplayTest, ASeededGameRunsToBox100AndEveryMoveFollowsTheBoard) {
  autoplay::Options options;
  options.games = 2;
  options.seed = 42;
  const autoplay::Report report = autoplay::run(options);
  ASSERT_EQ(report.completed, 2);
  EXPECT_EQ(report.stalled, 0);
  EXPECT_EQ(report.side1Wins + report.side2Wins, 2);
  int faces = 0;
  for (int n : report.faceCounts) faces += n;
  int throws = 0;
  for (const auto& game : report.perGame) {
    throws += game.throws;
    // A game may count more throws than values, but not fewer.
    EXPECT_GE(game.throws, static_cast<int>(game.values.size()));
    EXPECT_GT(game.gameSeconds, 0);
    expectGameFollowsTheRules(game);
  }
  EXPECT_EQ(report.throws, throws);
  // Each value is one face seen, so the face counts must add up to the number of values in both
  // games.
  EXPECT_EQ(faces, static_cast<int>(report.perGame[0].values.size() + report.perGame[1].values.size()));
}

TEST_F(AutoplayTest, TheSameSeedGivesTheSameGames) {
  auto play = [] {
    // Back to the starting state before each run, so that nothing left by the first game can
    // change the second.
    Engine::get().reset();
    restoreGameDefaults();
    autoplay::Options options;
    options.seed = 7;
    return autoplay::run(options);
  };
  const autoplay::Report first = play();
  const autoplay::Report second = play();
  ASSERT_EQ(first.perGame.size(), 1u);
  EXPECT_EQ(first.perGame[0].values, second.perGame[0].values);
  EXPECT_EQ(first.perGame[0].boxes1, second.perGame[0].boxes1);
  EXPECT_EQ(first.perGame[0].boxes2, second.perGame[0].boxes2);
  EXPECT_EQ(first.perGame[0].gameSeconds, second.perGame[0].gameSeconds);
  // The whole report but the wall clock.
  auto withoutWall = [](const autoplay::Report& r) {
    auto j = nlohmann::json::parse(autoplay::toJson(r));
    j.erase("wallSeconds");
    return j.dump();
  };
  // Equal texts give equal hashes; on a mismatch the output shows two numbers, not two whole
  // reports.
  EXPECT_EQ(std::hash<std::string>{}(withoutWall(first)), std::hash<std::string>{}(withoutWall(second)));
}

TEST_F(AutoplayTest, FastForwardPlaysTheSameGamesAsEveryFrameInFull) {
  auto play = [](bool fastForward) {
    Engine::get().reset();
    restoreGameDefaults();
    autoplay::Options options;
    options.seed = 11;
    options.games = 3;
    options.fastForward = fastForward;
    return autoplay::run(options);
  };
  const autoplay::Report full = play(false);
  const autoplay::Report fast = play(true);
  // Only the run with fast-forward counts idle frames, yet both runs must reach the same total of
  // frames: fast-forward may not shorten the game.
  EXPECT_EQ(full.idleFrames, 0);
  EXPECT_GT(fast.idleFrames, 0);
  EXPECT_EQ(fast.frames, full.frames);
  auto withoutWall = [](const autoplay::Report& r) {
    auto j = nlohmann::json::parse(autoplay::toJson(r));
    j.erase("wallSeconds");
    return j.dump(2);
  };
  // The differing idleFrames does not disturb this, because the JSON report does not carry it.
  EXPECT_EQ(withoutWall(fast), withoutWall(full));
}

TEST_F(AutoplayTest, AGameWithoutAThrowForTooLongIsCountedAsStalled) {
  autoplay::Options options;
  options.stallSeconds = 2.0;  // shorter than any move, so the first move stalls it
  const autoplay::Report report = autoplay::run(options);
  // A stalled game counts as stalled, not completed, but still has its entry in perGame, with
  // winner 0.
  EXPECT_EQ(report.stalled, 1);
  EXPECT_EQ(report.completed, 0);
  EXPECT_EQ(report.perGame[0].winner, 0);
}

TEST_F(AutoplayTest, TheReportHasEveryFieldAndIsWrittenToTheFileAsked) {
  autoplay::Report report;
  report.games = 1;
  report.seed = 3;
  report.perGame.push_back({});
  report.perGame[0].values = {6, 2};
  const TempDir dir("s3d-autoplay");
  const std::string path = (dir.path() / "report.json").string();
  std::string error;
  ASSERT_TRUE(autoplay::writeReport(report, path, error)) << error;
  std::ifstream in(path);
  // ordered_json keeps the keys in file order, where plain json would sort them; the lists below
  // therefore check order as well as names.
  const auto j = nlohmann::ordered_json::parse(in);
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"games", "seed", "completed", "stalled", "side1Wins", "side2Wins", "throws",
                                            "faceCounts", "rescues", "gameSeconds", "wallSeconds", "adsAsked", "adsEnded",
                                            "perGame"}));
  // One count per die face, written even though no throw was counted.
  EXPECT_EQ(j["faceCounts"].size(), 6u);
  std::vector<std::string> gameKeys;
  for (const auto& [key, value] : j["perGame"][0].items()) gameKeys.push_back(key);
  EXPECT_EQ(gameKeys, (std::vector<std::string>{"winner", "throws", "values", "boxes1", "boxes2", "gameSeconds"}));
  EXPECT_EQ(j["perGame"][0]["values"], nlohmann::ordered_json({6, 2}));

  // The folder "missing" was never made, so the file cannot be opened and the reason goes to
  // error.
  EXPECT_FALSE(autoplay::writeReport(report, (dir.path() / "missing" / "report.json").string(), error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace s3d::testing
