// A game against the computer left at any moment (here: the engine dropped
// mid-frame, as a killed process drops it) resumes from the stored record
// where its last finished move left it, and plays on to its end; a record
// that cannot be resumed is refused with a reason and offers nothing.
#include "app/Autoplay.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "board/RuleSet.h"
#include "board/SavedGame.h"
#include "board/BoardEvents.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/log/LogCapture.h"
#include "engine/storage/SettingsStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"
#include "platform/storage/StoredSettings.h"
#include "screens/LandMenu.h"
#include "support/BoardFixture.h"
#include "support/BoardRules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace s3d::testing {
namespace {

class ResumeTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ASSERT_TRUE(dir.made());
    ASSERT_TRUE(storage::openStoredSettings(dir.path()));
    StoredSettings::deleteKey(savedGame::kKey);
  }
  void TearDown() override {
    storage::closeStoredSettings();
    BoardTest::TearDown();
  }

  // One frame as the autoplay runs it, with side 1's taps.
  void frame(autoplay::BoardTapper& tapper) {
    tapper.beforeFrame(DieApplyFource::enableClickNow);
    if (!Engine::get().idleFrame(1.0f / 60)) Engine::get().frame(1.0f / 60);
  }

  TempDir dir{"s3d-resume"};
};

int other(int side) { return side == 1 ? 2 : 1; }

// Where one stretch of play, from a known state, must have left the game:
// its values go to the sides in turn from `side`, each settled box follows
// the board from the box before, and a value whose move had not ended when
// the stretch was cut is lost.
struct Expected {
  std::array<int, 2> box{0, 0};
  int side = 1;
  int moves = 0;

  void follow(const autoplay::GameRecord& stretch) {
    const std::vector<int>* settled[2] = {&stretch.boxes1, &stretch.boxes2};
    std::array<std::size_t, 2> taken{0, 0};
    int mover = side;
    for (int value : stretch.values) {
      const std::size_t s = mover == 2 ? 1 : 0;
      if (taken[s] >= settled[s]->size()) break;  // the move under way when it was cut
      const int expected = boxAfterMove(box[s], value);
      ASSERT_EQ((*settled[s])[taken[s]], expected) << "side " << mover << " from box " << box[s] << " by " << value;
      box[s] = expected;
      ++taken[s];
      ++moves;
      mover = other(mover);
    }
    EXPECT_EQ(taken[0], stretch.boxes1.size());
    EXPECT_EQ(taken[1], stretch.boxes2.size());
    side = mover;
  }
};

TEST_F(ResumeTest, AGameLeftAtFiftyRandomMomentsGoesOnFromItsLastFinishedMoveToItsEnd) {
  std::mt19937 moments(20261225);
  // From half a second to half a minute of game time: inside a throw, a
  // reading, a walk, a climb, a bite or the rest after a move.
  std::uniform_int_distribution<int> framesUntilKill(30, 1800);
  constexpr int kKills = 50;
  int kills = 0;
  int finished = 0;
  Expected expected;
  bool resuming = false;
  for (int stretch = 0; kills < kKills || resuming; ++stretch) {
    ASSERT_LT(stretch, 1000) << "the games do not end";
    Random::seed(static_cast<std::uint64_t>(stretch) + 1);
    if (resuming) {
      std::optional<SavedGame> game = savedGame::load();
      ASSERT_TRUE(game) << "stretch " << stretch;
      EXPECT_EQ(game->seats[0].box, expected.box[0]);
      EXPECT_EQ(game->seats[1].box, expected.box[1]);
      EXPECT_EQ(game->sideToMove, expected.side);
      EXPECT_EQ(game->moves, expected.moves);
      EXPECT_EQ(game->seats[0].character, static_cast<int>(GameConfi::GameChars::Barbarian));
      EXPECT_EQ(game->seats[1].character, static_cast<int>(GameConfi::GameChars::Horse));
      // The menu offers the resume and sets the board up from the record.
      SceneManager::loadScene("StartGame");
      run.frames(2);
      auto* menu = GameObject::find("LandMenu")->getComponent<LandMenu>();
      ASSERT_TRUE(menu->resumeShown());
      ASSERT_TRUE(menu->resumeGameButton && menu->resumeGameButton->activeSelf());
      menu->onResumeGame();
      run.frames(2);
    } else {
      expected = Expected{};
      GameConfi::charPlayer1 = GameConfi::GameChars::Barbarian;
      GameConfi::charPlayer2 = GameConfi::GameChars::Horse;
      loadBoard();
    }
    ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");

    autoplay::GameRecord record;
    autoplay::GameListener listener(record);
    autoplay::BoardTapper tapper(0.15f, 0.6f);
    const bool cut = kills < kKills;
    const int limit = cut ? framesUntilKill(moments) : 60 * 3600;
    for (int f = 0; f < limit && record.winner == 0; ++f) frame(tapper);
    tapper.release();
    ASSERT_NO_FATAL_FAILURE(expected.follow(record));

    if (record.winner != 0) {
      const std::size_t s = record.winner == 2 ? 1 : 0;
      EXPECT_EQ(expected.box[s], 100);
      EXPECT_FALSE(StoredSettings::has(savedGame::kKey)) << "a finished game leaves nothing to resume";
      ++finished;
      resuming = false;
    } else {
      ASSERT_TRUE(cut) << "a resumed game did not end";
      resuming = true;
    }
    if (cut && record.winner == 0) ++kills;
    // Left at once: the engine, its scene and the game's settings are gone
    // as with a killed process; only the stored settings stay.
    Engine::get().reset();
    restoreGameDefaults();
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_GE(finished, 1);
}

TEST_F(ResumeTest, ARecordThatCannotBeResumedIsRefusedWithItsReason) {
  const std::string good =
      R"({"version":1,"rules":"default","sideToMove":2,"moves":7,"seats":[{"character":3,"box":41,"computer":false},{"character":4,"box":0,"computer":true}]})";
  std::string why;
  const std::optional<SavedGame> read = savedGame::fromText(good, why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->sideToMove, 2);
  EXPECT_EQ(read->seats[0].box, 41);
  // Written back, it reads as the same game; "default" is the classic rules.
  const std::optional<SavedGame> again = savedGame::fromText(savedGame::toText(*read), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->seats[0].box, 41);
  EXPECT_EQ(again->seats[1].character, 4);
  EXPECT_TRUE(savedGame::rulesOf(*again).isDefault());
  EXPECT_TRUE(savedGame::seatsOf(*again).empty()) << "the classic game against the computer";

  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "not a saved game"},
      {"{", "not a saved game"},
      {"[]", "not a saved game"},
      {with(R"("version":1)", R"("version":"1")"), "not a saved game"},
      {with(R"("version":1)", R"("version":2)"), "version 2"},
      {with(R"("default")", R"("no-such-rule")"), "rule set \"no-such-rule\""},
      {with(R"("default")", R"("bounce,bounce")"), "rule set"},
      {with(R"(,{"character":4,"box":0,"computer":true})", ""), "1 seats"},
      {with(R"({"character":4,"box":0,"computer":true})",
            R"({"character":4,"box":0,"computer":true},{"character":0,"box":0,"computer":true},)"
            R"({"character":1,"box":0,"computer":true},{"character":2,"box":0,"computer":true})"),
       "5 seats"},
      {with(R"("character":4)", R"("character":3)"), "both play character 3"},
      {with(R"("character":3)", R"("character":8)"), "no character 8"},
      {with(R"("box":41)", R"("box":100)"), "box 100"},
      {with(R"("box":41)", R"("box":-1)"), "box -1"},
      {with(R"("sideToMove":2)", R"("sideToMove":3)"), "seat 3"},
      {with(R"("moves":7)", R"("moves":-7)"), "-7 moves"},
      {with(R"("moves":7)", R"("moves":7,"sixesInRow":1)"), "1 sixes in a row under the rule set \"default\""},
      {with(R"("default")", R"("six-again","sixesInRow":3)"), "3 sixes in a row"},
      {with(R"("default")", R"("six-again","sixesInRow":-1)"), "-1 sixes in a row"},
      {with(R"("moves":7)", R"("moves":7,"turnBeganOn":100)"), "a turn that began on box 100"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(savedGame::fromText(c.text, reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << " -> " << reason;
  }

  // Stored, it is logged and the menu offers no resume.
  log::LogCapture logs;
  ASSERT_TRUE(StoredSettings::setString(savedGame::kKey, with(R"("box":41)", R"("box":100)")));
  SceneManager::loadScene("StartGame");
  run.frames(2);
  auto* menu = GameObject::find("LandMenu")->getComponent<LandMenu>();
  EXPECT_FALSE(menu->resumeShown());
  EXPECT_FALSE(menu->resumeGameButton->activeSelf());
  EXPECT_TRUE(logs.contains("cannot be resumed"));
}

TEST_F(ResumeTest, AGameOnOneScreenWithHouseRulesReadsBackItsSeatsAndRules) {
  const std::string text =
      R"({"version":1,"rules":"six-again,bounce","sideToMove":3,"moves":5,"seats":[)"
      R"({"character":3,"box":12,"computer":false,"name":"Ann"},)"
      R"({"character":4,"box":0,"computer":true,"name":"Bot"},)"
      R"({"character":1,"box":33,"computer":false,"name":"Cy\u001b[2J"}]})";
  std::string why;
  const std::optional<SavedGame> game = savedGame::fromText(text, why);
  ASSERT_TRUE(game) << why;
  boardRules::RuleSet expected;
  ASSERT_TRUE(boardRules::parseRuleSet("six-again,bounce", expected, why));
  EXPECT_TRUE(savedGame::rulesOf(*game) == expected);
  const std::vector<GameConfi::Seat> seats = savedGame::seatsOf(*game);
  ASSERT_EQ(seats.size(), 3u);
  EXPECT_EQ(seats[0].name, "Ann");
  EXPECT_TRUE(seats[0].person);
  EXPECT_FALSE(seats[1].person);
  EXPECT_EQ(seats[2].character, static_cast<GameConfi::GameChars>(1));
  EXPECT_EQ(seats[2].name, "Cy[2J") << "a stored name is cleaned as a typed one";
}

TEST_F(ResumeTest, AThreeSeatGameWithHouseRulesLeftMidGameResumesInSeatOrderToItsEnd) {
  using C = GameConfi::GameChars;
  const std::vector<GameConfi::Seat> seats = {
      {static_cast<C>(3), true, "Ann"}, {static_cast<C>(4), false, "Bot"}, {static_cast<C>(0), false, "Cy"}};
  boardRules::RuleSet rules;
  std::string why;
  ASSERT_TRUE(boardRules::parseRuleSet("bounce", rules, why)) << why;
  GameConfi::seats = seats;
  GameConfi::rules = rules;
  Random::seed(11);
  loadBoard();
  {
    autoplay::GameRecord first;
    autoplay::GameListener listener(first);
    autoplay::BoardTapper tapper(0.15f, 0.6f);
    for (int f = 0; f < 60 * 40 && first.winner == 0; ++f) frame(tapper);
    tapper.release();
    ASSERT_EQ(first.winner, 0) << "the game must still be under way when it is left";
  }
  Engine::get().reset();
  restoreGameDefaults();

  std::optional<SavedGame> left = savedGame::load();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->rules, "bounce");
  ASSERT_EQ(left->seats.size(), 3u);
  EXPECT_GT(left->moves, 0);
  EXPECT_EQ(left->seats[2].name, "Cy");

  SceneManager::loadScene("StartGame");
  run.frames(2);
  auto* menu = GameObject::find("LandMenu")->getComponent<LandMenu>();
  ASSERT_TRUE(menu->resumeShown());
  menu->onResumeGame();
  run.frames(2);
  ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
  ASSERT_EQ(GameConfi::seats.size(), 3u);
  EXPECT_EQ(GameConfi::seats[1].name, "Bot");
  EXPECT_TRUE(GameConfi::rules == rules);
  for (int seat = 1; seat <= 3; ++seat) {
    EXPECT_EQ(token(seat).currentBoxNumber, left->seats[static_cast<std::size_t>(seat - 1)].box) << "seat " << seat;
  }

  autoplay::GameRecord rest;
  autoplay::GameListener listener(rest);
  autoplay::BoardTapper tapper(0.15f, 0.6f);
  for (int f = 0; f < 60 * 3600 && rest.winner == 0; ++f) frame(tapper);
  tapper.release();
  ASSERT_NE(rest.winner, 0) << "the resumed game did not end";
  // Without another throw after a 6, each move goes to the next seat, from
  // the one the record named; the winner's move is the last.
  const std::vector<int>* boxes[3] = {&rest.boxes1, &rest.boxes2, &rest.boxes3};
  const std::size_t moves = rest.boxes1.size() + rest.boxes2.size() + rest.boxes3.size();
  std::array<std::size_t, 3> expectedMoves{0, 0, 0};
  for (std::size_t m = 0; m < moves; ++m) ++expectedMoves[(static_cast<std::size_t>(left->sideToMove) - 1 + m) % 3];
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(boxes[i]->size(), expectedMoves[i]) << "seat " << i + 1;
  EXPECT_EQ(boxes[rest.winner - 1]->back(), 100);
  EXPECT_EQ((static_cast<std::size_t>(left->sideToMove) - 1 + moves - 1) % 3 + 1, static_cast<std::size_t>(rest.winner));
  EXPECT_FALSE(StoredSettings::has(savedGame::kKey)) << "a finished game leaves nothing to resume";
}

// With another throw after a 6, a game dropped in the middle of a run of
// 6s resumes with the run: the third 6 still sends the token back to the
// box its turn began on, and the turn passes.
TEST_F(ResumeTest, AGameLeftInARunOfSixesSendsTheTokenBackOnTheThirdAfterTheResume) {
  using C = GameConfi::GameChars;
  boardRules::RuleSet rules;
  std::string why;
  ASSERT_TRUE(boardRules::parseRuleSet("six-again", rules, why)) << why;
  // Seat 1 walks 3 (its turn then begins on that box), seat 2 walks 2, and
  // seat 1 throws its 6s: some before the drop, the rest after the resume.
  const int began = boxAfterMove(0, 3);
  for (const int sixesBeforeDrop : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << sixesBeforeDrop << " sixes before the drop");
    StoredSettings::deleteKey(savedGame::kKey);
    GameConfi::seats = {{C::Spider, true, "Ann"}, {C::Minotaur, false, "Bot"}};
    GameConfi::rules = rules;
    Random::seed(3);
    std::vector<int> values{3, 2};
    for (int six = 0; six < sixesBeforeDrop; ++six) values.push_back(6);
    std::size_t next = 0;
    // Every throw lands on the value the case gives it.
    const int key = 0;
    BoardEvents::dieThrown.subscribe(&key, [&] {
      if (next >= values.size()) return;
      if (auto* reading = DieApplyFource::myObj ? DieApplyFource::myObj->getComponent<DisplayDieValue>() : nullptr) {
        reading->setDiceValue(values[next++]);
      }
    });
    loadBoard();
    {
      autoplay::GameRecord played;
      autoplay::GameListener listener(played);
      autoplay::BoardTapper tapper(0.15f, 0.6f);
      const std::size_t moves = values.size();
      for (int f = 0; f < 60 * 120 && played.boxes1.size() + played.boxes2.size() < moves; ++f) frame(tapper);
      tapper.release();
      ASSERT_EQ(played.boxes1.size() + played.boxes2.size(), moves) << "the moves before the drop did not end";
      ASSERT_EQ(played.values, values);
    }
    Engine::get().reset();  // dropped as a killed process drops it
    restoreGameDefaults();

    std::optional<SavedGame> left = savedGame::load();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->sideToMove, 1);
    EXPECT_EQ(left->sixesInRow, sixesBeforeDrop);
    EXPECT_EQ(left->turnBeganOn, began);
    EXPECT_NE(left->seats[0].box, began);

    SceneManager::loadScene("StartGame");
    run.frames(2);
    auto* menu = GameObject::find("LandMenu")->getComponent<LandMenu>();
    ASSERT_TRUE(menu->resumeShown());
    menu->onResumeGame();
    run.frames(2);
    ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
    values.assign(static_cast<std::size_t>(3 - sixesBeforeDrop), 6);
    next = 0;
    autoplay::GameRecord rest;
    autoplay::GameListener listener(rest);
    autoplay::BoardTapper tapper(0.15f, 0.6f);
    for (int f = 0; f < 60 * 120 && rest.boxes1.size() < values.size(); ++f) frame(tapper);
    tapper.release();
    BoardEvents::dieThrown.unsubscribe(&key);
    ASSERT_EQ(rest.boxes1.size(), values.size()) << "the 6s after the resume did not end";
    EXPECT_EQ(rest.boxes1.back(), began) << "the third 6 sends the token back";
    EXPECT_EQ(token(1).currentBoxNumber, began);
    EXPECT_EQ(controller().whosTurn(), "2") << "and the turn passes";
    Engine::get().reset();
    restoreGameDefaults();
  }
}

TEST_F(ResumeTest, ANewGameDropsTheOneLeftBefore) {
  SavedGame left;
  left.seats = {SavedSeat{3, 30, false, ""}, SavedSeat{4, 20, true, ""}};
  ASSERT_TRUE(savedGame::store(left));
  loadBoard();  // a new game, not a resume
  EXPECT_FALSE(StoredSettings::has(savedGame::kKey));
  EXPECT_EQ(token(1).currentBoxNumber, 0);
}

}  // namespace
}  // namespace s3d::testing
