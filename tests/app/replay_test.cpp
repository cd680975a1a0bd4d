// A recorded game played again reaches the same boxes, values and winner:
// a seeded game, a game whose taps came late, and a match recorded online;
// and a file that is no replay is refused with a message and status 2.
#include "app/Autoplay.h"
#include "app/Program.h"
#include "app/Replay.h"
#include "board/GameReplay.h"
#include "platform/ui/Text.h"
#include "screens/PauseMenuScript.h"
#include "support/BoardFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace s3d::testing {
namespace {

class ReplayTest : public BoardTest {
 protected:
  // One seeded game of the autoplay, and the record the board kept of it.
  GameReplay recordGame(std::uint64_t seed, float minTapDelay, float maxTapDelay) {
    autoplay::Options options;
    options.seed = seed;
    options.minTapDelay = minTapDelay;
    options.maxTapDelay = maxTapDelay;
    gameReplay::runSeed = static_cast<std::int64_t>(seed);
    gameReplay::last.reset();
    const autoplay::Report report = autoplay::run(options);
    EXPECT_EQ(report.completed, 1);
    EXPECT_TRUE(gameReplay::last);
    if (!gameReplay::last) return {};
    const GameReplay recorded = *gameReplay::last;
    const autoplay::GameRecord& game = report.perGame[0];
    EXPECT_EQ(std::vector<int>(recorded.values.begin(), recorded.values.end()), game.values);
    EXPECT_EQ(std::vector<int>(recorded.boxes1.begin(), recorded.boxes1.end()), game.boxes1);
    EXPECT_EQ(std::vector<int>(recorded.boxes2.begin(), recorded.boxes2.end()), game.boxes2);
    EXPECT_EQ(recorded.winner, game.winner);
    EXPECT_EQ(recorded.seed, static_cast<std::int64_t>(seed));
    EXPECT_EQ(recorded.kind, "local");
    // Side 1 throws every other value, each by a tap.
    EXPECT_EQ(recorded.taps.size(), (recorded.values.size() + 1) / 2);
    return recorded;
  }

  // Through the file, in a fresh engine, as `snakes3d --replay` plays it.
  replay::Result playBack(const GameReplay& recorded) {
    const std::string path = (dir.path() / "game.json").string();
    std::string error;
    EXPECT_TRUE(replay::writeFile(recorded, path, error)) << error;
    GameReplay read;
    EXPECT_TRUE(replay::readFile(path, read, error)) << error;
    EXPECT_EQ(gameReplay::toText(read), gameReplay::toText(recorded));
    Engine::get().reset();
    restoreGameDefaults();
    gameReplay::last.reset();
    return replay::play(read);
  }

  TempDir dir{"s3d-replay"};
};

TEST_F(ReplayTest, ASeededGameReplaysToTheSameBoxesValuesAndWinner) {
  const GameReplay recorded = recordGame(5, 0.15f, 0.6f);
  const replay::Result result = playBack(recorded);
  EXPECT_TRUE(result.sameEnd) << result.difference;
  EXPECT_EQ(result.game.winner, recorded.winner);
  EXPECT_FALSE(result.game.stalled);
}

TEST_F(ReplayTest, AGameWithLateTapsReplaysItsTapsAtTheirMoments) {
  // Taps seconds after the die may be thrown: a replay that tapped at once
  // would throw earlier than the player did.
  const GameReplay recorded = recordGame(9, 2.0f, 5.0f);
  const replay::Result result = playBack(recorded);
  EXPECT_TRUE(result.sameEnd) << result.difference;
  ASSERT_TRUE(gameReplay::last);
  const std::vector<double>& replayed = gameReplay::last->taps;
  ASSERT_EQ(replayed.size(), recorded.taps.size());
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    EXPECT_NEAR(replayed[i], recorded.taps[i], 2.0 / 60) << "tap " << i;
  }
}

TEST_F(ReplayTest, AnOnlineMatchReplaysOfflineFromItsDieValues) {
  // A match as the device that played side 2 recorded it: its values are
  // both devices' throws, imposed on the die; it has none of its own taps.
  GameReplay match = recordGame(12, 0.15f, 0.6f);
  match.kind = "online";
  match.localSide = 2;
  match.taps = {1.0};
  match.seed = 0;
  const replay::Result result = playBack(match);
  EXPECT_TRUE(result.sameEnd) << result.difference;
  EXPECT_EQ(result.game.winner, match.winner);
}

TEST_F(ReplayTest, AFileThatIsNoReplayIsRefusedWithStatus2) {
  GameReplay good;
  good.player1 = 3;
  good.player2 = 4;
  good.values = {6, 2};
  good.winner = 1;
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = gameReplay::toText(good);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "not a replay"},
      {"cut short", gameReplay::toText(good).substr(0, 20), "not a replay"},
      {"another version", with(R"("version":1)", R"("version":9)"), "replay version 9"},
      {"another kind", with(R"("local")", R"("hotseat")"), "kind \"hotseat\""},
      {"another rule set", with(R"("default")", R"("bounce")"), "rule set"},
      {"no such character", with(R"("player1":3)", R"("player1":12)"), "characters 12"},
      {"a die value of 7", with(R"("values":[6,2])", R"("values":[6,7])"), "die value 7"},
      {"no values", with(R"("values":[6,2])", R"("values":[])"), "no die values"},
      {"a value of the wrong type", with(R"("values":[6,2])", R"("values":"62")"), "not a replay"},
      {"a tap before the start", with(R"("taps":[])", R"("taps":[-1])"), "tap at -1"},
      {"no winner", with(R"("winner":1)", R"("winner":0)"), "winner 0"},
  };
  for (const auto& c : cases) {
    const std::string path = (dir.path() / "bad.json").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    std::ostringstream out, err;
    EXPECT_EQ(app::run({"--replay", path, "--data-dir", dir.path().string()}, out, err), 2) << c.name;
    EXPECT_NE(err.str().find("--replay: "), std::string::npos) << c.name << ": " << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.name << ": " << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(app::run({"--replay", (dir.path() / "missing.json").string()}, out, err), 2);
  EXPECT_NE(err.str().find("cannot read the replay"), std::string::npos) << err.str();
}

TEST_F(ReplayTest, AReplayThatEndsDifferentlyFromItsRecordSaysWhereAndExits1) {
  GameReplay recorded = recordGame(5, 0.15f, 0.6f);
  recorded.boxes2.back() = 1;  // a record whose end was not what its values make
  Engine::get().reset();
  restoreGameDefaults();
  const std::string path = (dir.path() / "altered.json").string();
  std::string error;
  ASSERT_TRUE(replay::writeFile(recorded, path, error)) << error;
  std::ostringstream out, err;
  EXPECT_EQ(app::run({"--replay", path, "--data-dir", dir.path().string()}, out, err), 1);
  EXPECT_NE(err.str().find("side 2's boxes differ"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("a different end"), std::string::npos) << out.str();
}

TEST_F(ReplayTest, TheEndPanelSavesTheLastGameIntoTheDataFolderAndShowsWhere) {
  gameReplay::saver = [this](const GameReplay& recorded, std::string& error) {
    return replay::saveInDataFolder(dir.path(), recorded, error);
  };
  const GameReplay recorded = recordGame(5, 0.15f, 0.6f);
  ASSERT_TRUE(PauseMenuScript::classInstance);  // the board and its win panel are still there
  PauseMenuScript& screens = *PauseMenuScript::classInstance;
  screens.onSaveReplay();
  screens.onSaveReplay();  // twice in one second: two files
  const std::string shown = screens.replaySavedText->text();
  const std::string prefix = "Replay saved to ";
  ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
  const std::filesystem::path file = shown.substr(prefix.size());
  EXPECT_EQ(file.parent_path(), dir.path() / "replays");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "replays"), {}), 2);
  GameReplay read;
  std::string error;
  ASSERT_TRUE(replay::readFile(file.string(), read, error)) << error;
  EXPECT_EQ(gameReplay::toText(read), gameReplay::toText(recorded));

  gameReplay::last.reset();
  screens.onSaveReplay();
  EXPECT_EQ(screens.replaySavedText->text(), "This game has no replay (it was resumed part way)");
  gameReplay::saver = nullptr;
}

}  // namespace
}  // namespace s3d::testing
