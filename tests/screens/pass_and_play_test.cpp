// The pass-and-play screen: reached from the main menu, its seats keep
// their characters distinct, its toggles set the rules and the speed, and
// "Play" starts a board with those seats, whose banner names the seat to
// throw and whose persons each throw for their own seat.
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/TokenSpeed.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/storage/StoredSettings.h"
#include "platform/ui/Text.h"
#include "screens/PassAndPlay.h"
#include "screens/PlayersPanel.h"
#include "screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace s3d::testing {
namespace {

class PassAndPlayTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    boot();
  }
  PassAndPlay& screen() const { return *GameObject::find("PassAndPlay")->getComponent<PassAndPlay>(); }
};

TEST_F(PassAndPlayTest, TheMainMenuLeadsThereAndBackLeadsHome) {
  load("StartGame");
  ASSERT_TRUE(click("onPassAndPlay"));
  run.frames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "PassAndPlay");
  ASSERT_TRUE(click("onBack"));
  run.frames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

TEST_F(PassAndPlayTest, EverySeatsCharacterStaysDistinct) {
  load("PassAndPlay");
  ASSERT_TRUE(click("onSeats"));
  ASSERT_TRUE(click("onSeats"));
  EXPECT_EQ(screen().seats(), 4);
  // Seat 1 stepped through every character: never one another seat has.
  for (int step = 0; step < 12; ++step) {
    ASSERT_TRUE(click("onSeatCharacter1"));
    std::set<GameConfi::GameChars> characters;
    for (int seat = 0; seat < 4; ++seat) characters.insert(screen().seat(seat).character);
    EXPECT_EQ(characters.size(), 4u) << "step " << step;
  }
  ASSERT_TRUE(click("onSeats"));
  EXPECT_EQ(screen().seats(), 2);
}

TEST_F(PassAndPlayTest, PlayStartsTheBoardWithTheSeatsRulesAndSpeed) {
  load("PassAndPlay");
  ASSERT_TRUE(click("onSeats"));     // three seats
  ASSERT_TRUE(click("onSeatKind2")); // seat 2: the computer
  ASSERT_TRUE(click("onSeatKind3")); // seat 3 (the computer's at first): a person
  ASSERT_TRUE(click("onBounce"));
  ASSERT_TRUE(click("onStartNeed")); // a 6 to leave the start
  ASSERT_TRUE(click("onSpeed"));     // 2 boxes a second
  Text* rules = GameObject::find("rulesLine")->getComponent<Text>();
  ASSERT_NE(rules, nullptr);
  EXPECT_NE(rules->text().find("Bounce back from 100: on"), std::string::npos) << rules->text();
  ASSERT_TRUE(click("onPlay"));
  run.frames(3);
  ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
  ASSERT_EQ(GameConfi::seats.size(), 3u);
  EXPECT_TRUE(GameConfi::seats[0].person);
  EXPECT_FALSE(GameConfi::seats[1].person);
  EXPECT_TRUE(GameConfi::seats[2].person);
  EXPECT_TRUE(GameConfi::rules.bounceBack);
  EXPECT_EQ(GameConfi::rules.startNeed, boardRules::RuleSet::StartNeed::Six);
  EXPECT_EQ(GameConfi::charMoveSpeed, 2);
  EXPECT_EQ(tokenSpeed::stored(), 2);
  auto* controller = GameObject::find("MainGameObject")->getComponent<MainGameObject>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->seatList().size(), 3u);
  for (int side = 1; side <= 3; ++side) {
    ASSERT_NE(controller->player(side), nullptr);
    EXPECT_TRUE(controller->player(side)->activeSelf()) << side;
  }
  // Seat 1, a person, throws first, and the banner's line names it.
  ASSERT_TRUE(runUntil([&] { return controller->playerMayThrow(); }, 600));
  EXPECT_EQ(GameObject::find("userInfoText")->getComponent<Text>()->text(), "Player 1's turn");
  // Back on the main menu the next game is the classic two sides again,
  // and the stored speed holds.
  load("StartGame");
  EXPECT_TRUE(GameConfi::seats.empty());
  EXPECT_EQ(GameConfi::charMoveSpeed, 2);
}

TEST_F(PassAndPlayTest, TypedNamesAreCleanedShownOnTheBoardAndRememberedBlankOnesNumbered) {
  load("PassAndPlay");
  ASSERT_TRUE(click("onSeats"));  // three seats
  const struct {
    const char* typed;
    const char* name;    // on the board
    const char* stored;  // in the field on the next visit
  } cases[] = {
      {"  Ann\x01\x1b[31m ", "Ann[31m", "Ann[31m"},  // control characters dropped, ends trimmed
      {"", "Player 2", ""},                           // blank: the seat's number
      {"Bartholomew the Magnificent", "Bartholomew the", "Bartholomew the"},  // cut to the online name's length
  };
  for (int seat = 0; seat < 3; ++seat) {
    ASSERT_TRUE(screen().nameFields[static_cast<std::size_t>(seat)]);
    screen().nameFields[static_cast<std::size_t>(seat)]->setText(cases[seat].typed);
  }
  EXPECT_EQ(screen().nameFields[1]->placeholder(), "Player 2");
  ASSERT_TRUE(click("onPlay"));
  run.frames(3);
  ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
  ASSERT_EQ(GameConfi::seats.size(), 3u);
  for (int seat = 0; seat < 3; ++seat) EXPECT_EQ(GameConfi::seats[static_cast<std::size_t>(seat)].name, cases[seat].name);
  // The banner and the players' panel name the seats so.
  auto* controller = GameObject::find("MainGameObject")->getComponent<MainGameObject>();
  ASSERT_TRUE(runUntil([&] { return controller->playerMayThrow(); }, 600));
  EXPECT_EQ(GameObject::find("userInfoText")->getComponent<Text>()->text(), "Ann[31m's turn");
  auto* panel = GameObject::find("playersPanel")->getComponent<PlayersPanel>();
  ASSERT_NE(panel, nullptr);
  run.frames(2);
  ASSERT_GE(panel->rows.size(), 3u);
  for (int seat = 0; seat < 3; ++seat) {
    const std::string row = panel->rows[static_cast<std::size_t>(seat)].name->text();
    EXPECT_EQ(row.rfind(cases[seat].name, 0), 0u) << row;
  }
  // The next visit shows what was typed, as cleaned.
  load("PassAndPlay");
  for (int seat = 0; seat < 3; ++seat) {
    EXPECT_EQ(screen().nameFields[static_cast<std::size_t>(seat)]->text(), cases[seat].stored) << seat;
    EXPECT_EQ(StoredSettings::getString(PassAndPlay::nameKey(seat)), cases[seat].stored) << seat;
  }
}

TEST_F(PassAndPlayTest, ASeatThatDoesNotPlayShowsNoControls) {
  load("PassAndPlay");
  auto shownControls = [&](int seat) {
    const auto i = static_cast<std::size_t>(seat);
    return std::vector<bool>{screen().characterButtons[i]->activeInHierarchy(),
                             screen().kindButtons[i]->activeInHierarchy(),
                             screen().nameFields[i]->gameObject().activeInHierarchy()};
  };
  const std::vector<bool> all{true, true, true};
  const std::vector<bool> none{false, false, false};
  for (int seats = 2; seats <= 4; ++seats) {
    EXPECT_EQ(screen().seats(), seats);
    for (int seat = 0; seat < 4; ++seat) {
      EXPECT_EQ(shownControls(seat), seat < seats ? all : none) << seats << " seats, seat " << seat + 1;
      const std::string line = GameObject::find("seatLine" + std::to_string(seat + 1))->getComponent<Text>()->text();
      EXPECT_EQ(line.find("not playing") != std::string::npos, seat >= seats) << line;
    }
    ASSERT_TRUE(click("onSeats"));
  }
  // Back to two: seats 3 and 4 hide their controls again.
  EXPECT_EQ(shownControls(2), none);
  EXPECT_FALSE(click("onSeatKind4")) << "a hidden control cannot be pressed";
}

TEST_F(PassAndPlayTest, AStoredSpeedNotOfferedReadsAsTheClassicPace) {
  ASSERT_TRUE(StoredSettings::setString(tokenSpeed::kKey, "3"));
  EXPECT_EQ(tokenSpeed::stored(), 1);
  tokenSpeed::store(5);  // refused
  EXPECT_EQ(StoredSettings::getString(tokenSpeed::kKey), "3");
  tokenSpeed::store(4);
  EXPECT_EQ(tokenSpeed::stored(), 4);
  EXPECT_EQ(GameConfi::charMoveSpeed, 4);
}

}  // namespace
}  // namespace s3d::testing
