// The online throw: the tapping device draws the number and sends it to
// both devices; each throws its own die and reports that number once the
// die rests, turned to show it.
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/math/Euler.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "support/BoardFixture.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace s3d::testing {
namespace {

// Plays the online throw against a fake room that records what is sent and, with loopback on,
// hands it back. A tap sends a number, the returning message starts the physical throw, and the
// number is reported when the die rests, which moves the token and passes the turn. The online
// flag is set before any board exists, and each test loads the board itself so that it can set up
// the room first.
class OnlineDieTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameConfi::isMultiplayerGame = true;
  }
  // Picks the number out of the throw messages in the order they were sent, skipping other
  // methods. An index past the last one, or an argument that is not an int32, throws and fails the
  // test.
  int sentValue(std::size_t index = 0) const {
    std::vector<int> sent;
    for (const auto& s : room.sent()) {
      if (s.method == "RPC_RoolDiceWithValue") sent.push_back(std::get<std::int32_t>(s.arguments.at(0)));
    }
    return sent.at(index);
  }
  FakeRoomService room{true};
};

TEST_F(OnlineDieTest, TheTappingDeviceSendsTheNumberAndThrowsOnlyWhenItComesBack) {
  loadBoard();
  InputQueue::pointerMoved({640, 360});
  // The press is spelled out so that the test can stop after exactly one frame, when the message
  // has been sent but has not yet come back.
  InputQueue::mouseDown(0);
  run.frames(1);
  InputQueue::mouseUp(0);
  ASSERT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 1);
  EXPECT_EQ(room.sent()[0].target, RpcTarget::All);
  EXPECT_EQ(room.sent()[0].viewId, DieApplyFource::kViewId);
  EXPECT_TRUE(throwTimes.empty());  // nothing moves before the message returns
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  run.frames(1);
  EXPECT_EQ(throwTimes.size(), 1u);
  EXPECT_FALSE(DieApplyFource::enableClickNow);
  EXPECT_EQ(reading().pendingValue(), sentValue());
}

TEST_F(OnlineDieTest, TheImposedNumberIsReportedOnceAfterRestWithTheTablesAngles) {
  loadBoard();
  // Starts from 1 so that the 0 expected below can only come from the throw resetting it.
  MainGameObject::multiPlayerMovementDone = 1;
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(6)}, room.localActor());
  run.frames(1);
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 0);
  EXPECT_FALSE(reading().isWatching());  // no reading, no rescue armed
  EXPECT_FALSE(reading().isInvoking("checkForDiceStuck"));
  ASSERT_TRUE(runUntil([&] { return !values.empty(); }, 10));
  EXPECT_EQ(values, std::vector<int>{6});
  const Vec3 angles = die().transform().eulerAngles();
  EXPECT_NEAR(angles.x, 0, 0.01f);
  EXPECT_NEAR(angles.y, 0, 0.01f);
  EXPECT_NEAR(angles.z, 90, 0.01f);
  // Longer than the five seconds after which an unread die is rescued, so a late second report
  // would show up here.
  run.seconds(8);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(token(1).toBeMoveBoxNumber, 6);
}

TEST_F(OnlineDieTest, EveryNumberFromOneToSixIsDrawn) {
  loadBoard();
  // Without loopback no throw ever starts, so the thrower can be called 60 times in a row. With
  // fair draws, the chance that some number is missing is about 6 × (5/6)^60, roughly 1 in 10,000.
  room.setLoopback(false);
  std::set<int> drawn;
  for (int i = 0; i < 60; ++i) thrower().throwDieNow();
  for (std::size_t i = 0; i < 60; ++i) drawn.insert(sentValue(i));
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(OnlineDieTest, FurtherTapsWaitForTheThrowMessage) {
  loadBoard();
  // Keeps the first message outstanding, which is the state in which the second tap has to be
  // ignored.
  room.setLoopback(false);
  tap();
  tap();
  EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 1);
}

TEST_F(OnlineDieTest, AThrowMessageThatNeverComesBackGivesTheTapBackAfterTheWait) {
  loadBoard();
  room.setLoopback(false);
  log::LogCapture capture;
  tap();
  ASSERT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 1);
  // Stops just short of the 10 s limit, at about 9.9 s. The tap that follows must neither send nor
  // restart the wait, since 0.2 s later the wait has to be over.
  run.seconds(DieApplyFource::kOnlineThrowWaitSeconds - 0.1);
  tap();
  EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 1);
  EXPECT_TRUE(thrower().isAwaitingThrowMessage());
  EXPECT_FALSE(capture.contains("has not come back"));
  run.seconds(0.2);
  EXPECT_FALSE(thrower().isAwaitingThrowMessage());
  EXPECT_TRUE(capture.contains("has not come back within 10 s; the tap is given back"));
  tap();
  ASSERT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 2);
  EXPECT_TRUE(throwTimes.empty());

  // Then both come back after all, in order: the first throws, the second
  // is dropped, and one number moves one token.
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(sentValue(0))}, room.localActor());
  // Delivered before a frame runs, so the second message meets a throw that has only just begun.
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(sentValue(1))}, room.localActor());
  run.frames(1);
  EXPECT_EQ(throwTimes.size(), 1u);
  EXPECT_TRUE(capture.contains("refused: the last throw is still being shown or moved"));
  ASSERT_TRUE(runUntil([&] { return !values.empty(); }, 10));
  EXPECT_EQ(values, std::vector<int>{sentValue(0)});
  run.seconds(8);
  EXPECT_EQ(values.size(), 1u);
  // One reported number passes the turn once, from side 1 to side 2; a second would have passed it
  // back or moved token 2 off box 0.
  EXPECT_EQ(controller().whosTurn(), "2");
  EXPECT_EQ(token(2).currentBoxNumber, 0);
}

TEST_F(OnlineDieTest, TheDeviceThatDoesNotOwnTheTurnIgnoresTaps) {
  room.setMaster(false);
  loadBoard();
  // The click flag is open on this device as well, so the tap is refused because of whose turn it
  // is, not because of the flag.
  EXPECT_TRUE(DieApplyFource::enableClickNow);
  tap();
  EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 0);
  EXPECT_TRUE(throwTimes.empty());
}

TEST_F(OnlineDieTest, BadThrowMessagesAreRefusedWithALogLine) {
  loadBoard();
  log::LogCapture capture;
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue("six")}, room.localActor());
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(9)}, room.localActor());
  // The method name differs from the real one (Die for Dice), so this message fails on its name
  // although 3 is a valid number.
  room.receive(DieApplyFource::kViewId, "RPC_RoolDieWithValue", {makeValue(3)}, room.localActor());
  run.frames(1);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_TRUE(capture.contains("arguments (string) do not fit"));
  EXPECT_TRUE(capture.contains("RPC_RoolDiceWithValue(9) refused"));
  EXPECT_TRUE(capture.contains("\"RPC_RoolDieWithValue\""));
}

// A number no die shows, from the other device: nothing is thrown, nothing
// moves, and the player's throw is still to come.
class OutOfRangeThrow : public OnlineDieTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(OutOfRangeThrow, MovesNothing) {
  const std::int32_t value = GetParam();
  loadBoard();
  log::LogCapture capture;
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(value)});
  run.frames(1);
  EXPECT_TRUE(capture.contains("RPC_RoolDiceWithValue(" + std::to_string(value) + ") refused"));
  // Long enough for a throw to come to rest and be reported, so the checks below also rule out a
  // delayed effect.
  run.seconds(8);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(reading().pendingValue(), 0);
  EXPECT_EQ(token(1).currentBoxNumber, 0);
  EXPECT_EQ(token(2).currentBoxNumber, 0);
  EXPECT_EQ(controller().whosTurn(), "1");
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 0);
  EXPECT_TRUE(DieApplyFource::enableClickNow);
}

// 7 and 0 sit just outside the valid 1 to 6; the smallest int32 is included because negating it or
// subtracting from it would overflow.
INSTANTIATE_TEST_SUITE_P(Values, OutOfRangeThrow,
                         ::testing::Values(7, 0, -1, 1000, std::numeric_limits<std::int32_t>::min()));

}  // namespace
}  // namespace s3d::testing
