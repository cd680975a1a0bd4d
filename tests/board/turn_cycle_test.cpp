// The turn cycle against the computer with the real die: alternation, the
// turn line and the banner and their timings, the computer's throw, refused
// moves on either side, and the end of the game on box 100.
#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "support/BoardFixture.h"
#include "support/BoardRules.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class TurnCycleTest : public BoardTest {
 protected:
  void place(int side, int box, int debugCount = -1) {
    const Vec3 p = boardModel::positionOf(box);
    token(side).debugXYMove(static_cast<int>(p.x), static_cast<int>(p.z), box, debugCount);
  }
};

TEST_F(TurnCycleTest, StartsWithTheChosenTokensOnlyAndLogsTheSelection) {
  GameConfi::charPlayer1 = GameConfi::GameChars::Bird;
  GameConfi::charPlayer2 = GameConfi::GameChars::Horse;
  log::LogCapture capture;
  loadBoard();
  EXPECT_TRUE(capture.contains("GameConfi.userSelection---Bird---Horse"));
  EXPECT_EQ(controller().player(1)->name(), "Bird");
  EXPECT_EQ(controller().player(2)->name(), "Horse");
  int active = 0;
  for (Transform* child : GameObject::find("gameChars")->transform().children()) {
    active += child->gameObject().activeSelf() ? 1 : 0;
  }
  EXPECT_EQ(active, 2);
  EXPECT_FALSE(GameObject::find("settingsButton"));  // hidden against the computer
  EXPECT_FALSE(GameObject::find("playBUtton")->getComponent<Image>()->enabled());
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TurnCycleTest, SidesAlternateWithTheTurnLineBannerAndComputerThrowOnTime) {
  loadBoard();
  const std::string opening = turnLine();
  tap();
  ASSERT_EQ(throwTimes.size(), 1u);
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  EXPECT_EQ(label("diceValueTextBox").text(), std::to_string(values[0]));
  EXPECT_EQ(controller().whosTurn(), "2");
  EXPECT_TRUE(token(1).isMoving());
  EXPECT_FALSE(token(2).isMoving());

  // The turn line keeps what it showed until side 1's move is over.
  ASSERT_TRUE(runUntil([&] { return turnLine() != opening; }, 20));
  EXPECT_EQ(turnLine(), "Wait for your turn");
  EXPECT_FALSE(token(1).isMoving());
  EXPECT_EQ(token(1).currentBoxNumber, boxAfterMove(0, values[0]));
  const double wait = now();
  ASSERT_TRUE(runUntil([&] { return throwTimes.size() == 2; }, 3));
  EXPECT_NEAR(throwTimes[1] - wait, 1.0, 2 * kFrame);

  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 10));
  EXPECT_EQ(controller().whosTurn(), "1");
  EXPECT_TRUE(token(2).isMoving());
  ASSERT_TRUE(runUntil([&] { return turnLine() == "It's Your Turn"; }, 20));
  EXPECT_EQ(token(2).currentBoxNumber, boxAfterMove(0, values[1]));
  const double yourTurn = now();
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  EXPECT_EQ(bannerText(), "");
  ASSERT_TRUE(runUntil([&] { return bannerText() == "It's Your Turn"; }, 3));
  EXPECT_NEAR(now() - yourTurn, 1.3, 2 * kFrame);
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  EXPECT_EQ(throwTimes.size(), 2u);  // nothing throws for the player

  // The next tap moves side 1 again, from where it stands.
  const int before = token(1).currentBoxNumber;
  label("playersLastBoxValue").setText("-");
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 3; }, 10));
  ASSERT_TRUE(runUntil([&] { return !token(1).isMoving(); }, 20));
  EXPECT_EQ(token(1).currentBoxNumber, boxAfterMove(before, values[2]));
  if (token(1).currentBoxNumber != before) {
    EXPECT_EQ(label("playersLastBoxValue").text(), std::to_string(before));
  }
}

TEST_F(TurnCycleTest, ARefusedMoveOfSideOneShowsNothingAndTheComputerThrowsAfterwards) {
  loadBoard();
  place(1, 99, 5);
  const std::string opening = turnLine();
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  const double refused = now();
  run.frames(2);
  EXPECT_EQ(turnLine(), opening);
  EXPECT_EQ(bannerText(), "");
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  ASSERT_TRUE(runUntil([&] { return turnLine() == "Wait for your turn"; }, 5));
  EXPECT_NEAR(now() - refused, 2.0, 2 * kFrame);
  ASSERT_TRUE(runUntil([&] { return throwTimes.size() == 2; }, 3));
  EXPECT_NEAR(throwTimes[1] - refused, 3.0, 3 * kFrame);
  EXPECT_EQ(token(1).currentBoxNumber, 99);
}

TEST_F(TurnCycleTest, ARefusedMoveOfSideTwoShowsNoMoveAndOpensTheTap) {
  loadBoard();
  place(1, 0, 2);
  place(2, 99, 5);
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 30));
  const double refused = now();
  EXPECT_EQ(turnLine(), "No move");
  EXPECT_EQ(bannerText(), "");
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  run.frames(1);
  EXPECT_EQ(bannerText(), "No move");
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  ASSERT_TRUE(runUntil([&] { return turnLine() == "It's Your Turn"; }, 5));
  EXPECT_NEAR(now() - refused, 2.0, 2 * kFrame);
  ASSERT_TRUE(runUntil([&] { return bannerText() == "It's Your Turn"; }, 3));
  EXPECT_NEAR(now() - refused, 3.3, 2 * kFrame);
  EXPECT_EQ(token(2).currentBoxNumber, 99);
  EXPECT_EQ(throwTimes.size(), 2u);
}

TEST_F(TurnCycleTest, ATapWhileNoMoveIsUpTakesSideOnesTurnOnce) {
  // The banner's "No move" opens the tap for side 1's coming turn. If the
  // player throws then, the hand-over that follows side 2's refused move
  // must not announce that turn again: the throw already made is the turn.
  loadBoard();
  place(1, 0, 2);
  place(2, 99, 5);
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 30));
  const double refused = now();
  run.frames(1);
  ASSERT_TRUE(DieApplyFource::enableClickNow);
  run.seconds(0.3);
  tap();
  ASSERT_EQ(throwTimes.size(), 3u);
  run.seconds(refused + 4.0 - now());
  EXPECT_EQ(turnLine(), "No move");  // no second "It's Your Turn"
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  // Side 1's move of that throw ends, and then it is the computer's turn.
  ASSERT_TRUE(runUntil([&] { return values.size() == 3; }, 10));
  EXPECT_EQ(token(1).toBeMoveBoxNumber, 4);
  ASSERT_TRUE(runUntil([&] { return turnLine() == "Wait for your turn"; }, 20));
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  ASSERT_TRUE(runUntil([&] { return throwTimes.size() == 4; }, 3));
  ASSERT_TRUE(runUntil([&] { return values.size() == 4; }, 10));
  EXPECT_EQ(controller().whosTurn(), "1");
}

TEST_F(TurnCycleTest, ATapAfterTheHandOverFollowingSideTwosRefusedMoveIsTheTurnsOnlyThrow) {
  // "No move" leaves the tap open past the hand-over. A tap then is side
  // 1's throw; the "It's Your Turn" banner that follows 1.3 s after the
  // hand-over must not open the tap again while that die is read or while
  // the token walks, or the player would throw the computer's die too.
  loadBoard();
  place(1, 0, 2);
  place(2, 99, 5);
  tap();
  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 30));
  const double refused = now();
  ASSERT_TRUE(runUntil([&] { return turnLine() == "It's Your Turn"; }, 5));  // the hand-over
  run.seconds(refused + 2.3 - now());
  ASSERT_TRUE(DieApplyFource::enableClickNow);
  tap();
  ASSERT_EQ(throwTimes.size(), 3u);
  EXPECT_FALSE(DieApplyFource::enableClickNow);

  ASSERT_TRUE(runUntil([&] { return bannerText() == "It's Your Turn"; }, 3));
  EXPECT_NEAR(now() - refused, 3.3, 2 * kFrame);
  ASSERT_EQ(values.size(), 2u);  // the die is still being read
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  tap();
  EXPECT_EQ(throwTimes.size(), 3u);

  ASSERT_TRUE(runUntil([&] { return values.size() == 3; }, 10));
  EXPECT_EQ(controller().whosTurn(), "2");
  ASSERT_TRUE(runUntil([&] { return token(1).startXMoveNow; }, 3));  // side 1 walks
  DieApplyFource::enableClickNow = true;  // whatever opened it, a walk is no time to throw
  tap();
  EXPECT_EQ(throwTimes.size(), 3u);
  EXPECT_FALSE(token(2).isMoving());

  // Side 1's move ends; then, and only then, the computer throws once.
  ASSERT_TRUE(runUntil([&] { return turnLine() == "Wait for your turn"; }, 20));
  EXPECT_FALSE(token(1).isMoving());
  const double wait = now();
  ASSERT_TRUE(runUntil([&] { return throwTimes.size() == 4; }, 3));
  EXPECT_NEAR(throwTimes[3] - wait, 1.0, 2 * kFrame);
  ASSERT_TRUE(runUntil([&] { return values.size() == 4; }, 10));
  EXPECT_EQ(controller().whosTurn(), "1");
  run.seconds(6);
  EXPECT_EQ(throwTimes.size(), 4u);
  EXPECT_TRUE(DieApplyFource::enableClickNow);  // side 1's turn again
}

struct Ending {
  int winner;
  const char* text;
  bool winSound;
};

class GameEnd : public TurnCycleTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(GameEnd, OnBox100ForEitherSide) {
  const Ending e = GetParam();
  loadBoard();
  if (e.winner == 1) {
    place(1, 96, 4);
  } else {
    place(1, 0, 2);
    place(2, 96, 4);
  }
  log::LogCapture capture;
  tap();
  ASSERT_TRUE(runUntil([&] { return !winners.empty(); }, 60));
  EXPECT_EQ(winners, std::vector<int>{e.winner});
  EXPECT_EQ(token(e.winner).currentBoxNumber, 100);
  EXPECT_TRUE(capture.contains(e.text));
  EXPECT_EQ(capture.contains("with the win sound"), e.winSound);
  EXPECT_TRUE(capture.contains(e.winner == 1 ? "endGame: side 1" : "endGame: side 2"));
  const auto throws = throwTimes.size();
  run.seconds(10);
  EXPECT_EQ(throwTimes.size(), throws);  // the game is over: nobody throws
  EXPECT_FALSE(DieApplyFource::enableClickNow);
}

INSTANTIATE_TEST_SUITE_P(Sides, GameEnd,
                         ::testing::Values(Ending{1, "Won the game!!!", true},
                                           Ending{2, "Better luck next time :(", false}));

TEST_F(TurnCycleTest, TheVolumeReachesBothTokensAndTheDie) {
  loadBoard();
  GameConfi::vol = 0.0f;
  controller().upateVolumeInfo();
  EXPECT_EQ(token(1).playSound->volume(), 0.0f);
  EXPECT_EQ(token(2).playSound->volume(), 0.0f);
  EXPECT_EQ(die().getComponent<AudioSource>()->volume(), 0.0f);
}

TEST_F(TurnCycleTest, TheBackKeyWithoutAPauseScreenChangesNothing) {
  loadBoard();
  InputQueue::keyDown(Key::Escape);
  run.frames(1);
  InputQueue::keyUp(Key::Escape);
  run.frames(2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(DieApplyFource::enableClickNow);
}

TEST_F(TurnCycleTest, ThrowAgainThrowsOneSecondLaterAndResetPutsBothTokensBack) {
  loadBoard();
  const double t0 = now();
  controller().throwDiceAgain();
  tap();  // the throw already asked for is this turn's
  EXPECT_TRUE(throwTimes.empty());
  ASSERT_TRUE(runUntil([&] { return !throwTimes.empty(); }, 3));
  EXPECT_NEAR(throwTimes[0] - t0, 1.0, 2 * kFrame);
  EXPECT_EQ(throwTimes.size(), 1u);
  ASSERT_TRUE(runUntil([&] { return !values.empty(); }, 10));
  run.seconds(0.5);
  controller().resetGame();
  EXPECT_EQ(token(1).currentBoxNumber, 0);
  EXPECT_EQ(token(2).bodyPosition(), Vec3(0, 0, 1));
  EXPECT_EQ(label("playersLastBoxValue").text(), "0");
  EXPECT_EQ(label("diceValueTextBox").text(), "---");
}

}  // namespace
}  // namespace s3d::testing
