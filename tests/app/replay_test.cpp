// A recorded game played again reaches the same boxes, values and winner:
// a seeded game, a game whose taps came late, a match recorded online,
// games of three and four seats with house rules, a record an older build
// wrote, and the window's playback; and a file that is no replay is refused
// with a message and status 2.
#include "app/Autoplay.h"
#include "app/Program.h"
#include "app/Replay.h"
#include "board/BoardEvents.h"
#include "board/GameReplay.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/records/Json.h"
#include "platform/ui/Text.h"
#include "scenes/SceneTable.h"
#include "screens/PauseMenuScript.h"
#include "support/BoardFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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
    const GameReplay recorded = recordGames(options);
    // Side 1 throws every other value, each by a tap.
    EXPECT_EQ(recorded.taps.size(), (recorded.values.size() + 1) / 2);
    return recorded;
  }

  // The autoplay's games, and the record the board kept of the last.
  GameReplay recordGames(const autoplay::Options& options) {
    gameReplay::runSeed = static_cast<std::int64_t>(options.seed);
    gameReplay::last.reset();
    const autoplay::Report report = autoplay::run(options);
    EXPECT_EQ(report.completed, options.games);
    EXPECT_TRUE(gameReplay::last);
    if (!gameReplay::last || report.perGame.empty()) return {};
    const GameReplay recorded = *gameReplay::last;
    const autoplay::GameRecord& game = report.perGame.back();
    EXPECT_EQ(std::vector<int>(recorded.values.begin(), recorded.values.end()), game.values);
    EXPECT_EQ(std::vector<int>(recorded.boxes1.begin(), recorded.boxes1.end()), game.boxes1);
    EXPECT_EQ(std::vector<int>(recorded.boxes2.begin(), recorded.boxes2.end()), game.boxes2);
    EXPECT_EQ(std::vector<int>(recorded.boxes3.begin(), recorded.boxes3.end()), game.boxes3);
    EXPECT_EQ(std::vector<int>(recorded.boxes4.begin(), recorded.boxes4.end()), game.boxes4);
    EXPECT_EQ(recorded.winner, game.winner);
    EXPECT_EQ(recorded.first, game.first);
    EXPECT_EQ(recorded.seed, static_cast<std::int64_t>(options.seed));
    EXPECT_EQ(recorded.kind, "local");
    EXPECT_EQ(recorded.version, gameReplay::kVersion);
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

  // As the window plays it: the playback's object steps it in its own
  // update, frame by frame, and says when the game is over.
  std::optional<replay::Result> playInScene(const GameReplay& recorded) {
    Engine::get().reset();
    restoreGameDefaults();
    std::optional<replay::Result> ended;
    replay::playInScene(recorded, [&ended](const replay::Result& result) { ended = result; });
    SceneManager::loadScene(autoplay::kBoardScene);
    for (int frame = 0; frame < 60 * 3600 && !ended; ++frame) Engine::get().frame(1.0f / 60);
    return ended;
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

// Games on one screen with more seats, house rules, another speed and a
// first seat that is not 1: the record keeps what the board needs to play
// each the same way again.
TEST_F(ReplayTest, GamesOfEverySeatingAndRuleSetReplayToTheSameEnd) {
  const struct {
    const char* name;
    int seats;
    std::vector<int> persons;
    const char* rules;
    int speed;
    int games;  // the last one is replayed
  } cases[] = {
      {"three seats, two persons, six-again and bounce", 3, {1, 3}, "six-again,bounce", 2, 1},
      {"four seats, one person, a 1 or a 6 to start", 4, {2}, "one-or-six-to-start,random-first", 4, 1},
      {"two seats, the second game of alternating first seats", 2, {1, 2}, "six-to-start,alternate-first", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    restoreGameDefaults();
    scenes::registerAll();
    autoplay::Options options;
    options.seed = 21;
    options.seats = c.seats;
    options.persons = c.persons;
    options.speed = c.speed;
    options.games = c.games;
    std::string error;
    ASSERT_TRUE(boardRules::parseRuleSet(c.rules, options.rules, error)) << error;
    const GameReplay recorded = recordGames(options);
    ASSERT_EQ(recorded.seats.size(), static_cast<std::size_t>(c.seats));
    EXPECT_EQ(recorded.rules, c.rules);
    EXPECT_EQ(recorded.speed, c.speed);
    for (int seat = 1; seat <= c.seats; ++seat) {
      const bool person = std::find(c.persons.begin(), c.persons.end(), seat) != c.persons.end();
      EXPECT_EQ(recorded.seats[static_cast<std::size_t>(seat - 1)].person, person) << "seat " << seat;
    }
    if (c.games == 2) {
      EXPECT_EQ(recorded.first, 2);  // what a fresh board would not pick
    }
    const replay::Result result = playBack(recorded);
    EXPECT_TRUE(result.sameEnd) << result.difference;
    EXPECT_FALSE(result.game.stalled);
    EXPECT_EQ(result.game.first, recorded.first);
  }
}

// What a build before the seats were recorded wrote: no seats, speed or
// first seat, and "default" for the classic rules.
struct FirstReplay {
  std::int32_t version = 1;
  std::string kind = "local";
  std::int64_t seed = 0;
  std::string rules = "default";
  std::int32_t player1 = 0;
  std::int32_t player2 = 0;
  std::int32_t localSide = 1;
  std::vector<std::int32_t> values;
  std::vector<double> taps;
  std::vector<std::int32_t> boxes1;
  std::vector<std::int32_t> boxes2;
  std::int32_t winner = 0;
};
S3D_RECORD(FirstReplay, version, kind, seed, rules, player1, player2, localSide, values, taps, boxes1, boxes2, winner)

TEST_F(ReplayTest, ARecordOfTheFirstVersionStillPlaysAsTheClassicGame) {
  const GameReplay recorded = recordGame(5, 0.15f, 0.6f);
  FirstReplay old;
  old.seed = recorded.seed;
  old.player1 = recorded.player1;
  old.player2 = recorded.player2;
  old.values = recorded.values;
  old.taps = recorded.taps;
  old.boxes1 = recorded.boxes1;
  old.boxes2 = recorded.boxes2;
  old.winner = recorded.winner;
  const std::string text = records::toJson(old);
  ASSERT_EQ(text.find("seats"), std::string::npos);
  std::string why;
  const std::optional<GameReplay> read = gameReplay::fromText(text, why);
  ASSERT_TRUE(read) << why;
  EXPECT_TRUE(read->seats.empty());
  EXPECT_EQ(read->speed, 1);
  EXPECT_EQ(read->first, 1);
  EXPECT_TRUE(gameReplay::rulesOf(*read).isDefault());
  const replay::Result result = playBack(*read);
  EXPECT_TRUE(result.sameEnd) << result.difference;
}

TEST_F(ReplayTest, TheWindowsPlaybackReachesTheSameEndAsTheHeadlessOne) {
  autoplay::Options options;
  options.seed = 33;
  options.seats = 3;
  options.persons = {1, 2};
  std::string error;
  ASSERT_TRUE(boardRules::parseRuleSet("six-again,bounce", options.rules, error)) << error;
  GameReplay recorded = recordGames(options);
  recorded.seats[1].name = "Ann";
  const std::optional<replay::Result> ended = playInScene(recorded);
  ASSERT_TRUE(ended) << "the window's playback never ended";
  EXPECT_TRUE(ended->sameEnd) << ended->difference;
  // The board shows its end panel, with the seats' names, as after a game.
  ASSERT_TRUE(PauseMenuScript::classInstance);
  PauseMenuScript& screens = *PauseMenuScript::classInstance;
  ASSERT_TRUE(screens.winPanel && screens.winAlertText);
  EXPECT_TRUE(screens.winPanel->activeSelf());
  const std::string shown = screens.winAlertText->text();
  EXPECT_NE(shown.find("won the game"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Ann"), std::string::npos) << shown;
  // Left for the menu: the playback goes and gives the settings back.
  SceneManager::loadScene("StartGame");
  for (int frame = 0; frame < 5; ++frame) Engine::get().frame(1.0f / 60);
  EXPECT_EQ(GameObject::find("Replay"), nullptr);
  EXPECT_TRUE(GameConfi::seats.empty());
  EXPECT_TRUE(GameConfi::rules.isDefault());
  EXPECT_EQ(GameConfi::firstSeatOfReplay, 0);
}

TEST_F(ReplayTest, AFileThatIsNoReplayIsRefusedWithStatus2) {
  GameReplay good;
  good.version = gameReplay::kVersion;
  good.player1 = 3;
  good.player2 = 4;
  good.values = {6, 2};
  good.winner = 1;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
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
      {"another version", with(R"("version":2)", R"("version":9)"), "replay version 9"},
      {"version 0", with(R"("version":2)", R"("version":0)"), "replay version 0"},
      {"another kind", with(R"("local")", R"("hotseat")"), "kind \"hotseat\""},
      {"an unknown rule set", with(R"("classic")", R"("bounce-twice")"), "rule set \"bounce-twice\""},
      {"no such character", with(R"("player1":3)", R"("player1":12)"), "characters 12"},
      {"a die value of 7", with(R"("values":[6,2])", R"("values":[6,7])"), "die value 7"},
      {"no values", with(R"("values":[6,2])", R"("values":[])"), "no die values"},
      {"a value of the wrong type", with(R"("values":[6,2])", R"("values":"62")"), "not a replay"},
      {"a tap before the start", with(R"("taps":[])", R"("taps":[-1])"), "tap at -1"},
      {"no winner", with(R"("winner":1)", R"("winner":0)"), "winner 0"},
      {"a third seat's winner in a game for two", with(R"("winner":1)", R"("winner":3)"), "winner 3"},
      {"one seat", with(R"("seats":[])", R"("seats":[{"character":3,"person":true,"name":""}])"), "1 seats"},
      {"two seats on one character",
       with(R"("seats":[])", R"("seats":[{"character":3,"person":true,"name":""},{"character":3}])"),
       "both play character 3"},
      {"seats that are not the characters",
       with(R"("seats":[])", R"("seats":[{"character":3,"person":true,"name":""},{"character":5}])"),
       "not those of seats 1 and 2"},
      {"a seat of no character",
       with(R"("seats":[])", R"("seats":[{"character":3},{"character":4},{"character":-1}])"), "no character -1"},
      {"a speed not offered", with(R"("speed":1)", R"("speed":3)"), "token speed 3"},
      {"a first seat past the seats", with(R"("first":1)", R"("first":3)"), "seat 3 threw first"},
      {"an online match of three seats",
       replaced(with(R"("kind":"local")", R"("kind":"online")"), R"("seats":[])",
                R"("seats":[{"character":3},{"character":4},{"character":5}])"),
       "an online match"},
  };
  for (const auto& c : cases) {
    const std::string path = (dir.path() / "bad.json").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    std::ostringstream out, err;
    EXPECT_EQ(app::run({"--replay", path, "--headless", "--data-dir", dir.path().string()}, out, err), 2) << c.name;
    EXPECT_NE(err.str().find("--replay: "), std::string::npos) << c.name << ": " << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.name << ": " << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(app::run({"--replay", (dir.path() / "missing.json").string(), "--headless"}, out, err), 2);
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
  EXPECT_EQ(app::run({"--replay", path, "--headless", "--data-dir", dir.path().string()}, out, err), 1);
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

TEST_F(ReplayTest, AWinningTokenThatSettlesAfterTheEndStillEndsTheKeptReplay) {
  // Online, the other device's end message can come while the winning
  // token still walks here: the replay kept at the end must take its box.
  loadBoard();
  gameReplay::last.reset();
  BoardEvents::dieValueReported.raise(4);
  BoardEvents::gameEnded.raise(1);
  ASSERT_TRUE(gameReplay::last);
  EXPECT_TRUE(gameReplay::last->boxes1.empty());
  BoardEvents::tokenSettled.raise(GameConfi::charPlayer1, 100);
  ASSERT_EQ(gameReplay::last->boxes1.size(), 1u);
  EXPECT_EQ(gameReplay::last->boxes1.back(), 100);
  EXPECT_EQ(gameReplay::last->winner, 1);
}

}  // namespace
}  // namespace s3d::testing
