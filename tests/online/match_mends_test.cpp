// The match controller's online side where it differs on purpose from
// trusting the other device: a throw is taken only from the device that
// plays the side to move; a restart loads the board once per device; the
// end of the match is told with the side as the room counts it.
#include "board/BoardEvents.h"
#include "board/MainGameObject.h"
#include "dice/DieApplyFource.h"
#include "engine/log/LogCapture.h"
#include "platform/core/Scene.h"
#include "support/BoardFixture.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

class MatchMendsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameConfi::isMultiplayerGame = true;
  }
  FakeRoomService room{true};
};

struct SenderCase {
  bool master;    // this device is the room's master client
  int sender;     // the actor the throw message comes from
  bool accepted;  // at the board's start, side 1 (the master) is to move
};

class ThrowSender : public MatchMendsTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(ThrowSender, OnlyTheDeviceThatPlaysTheSideToMoveMayThrow) {
  const SenderCase c = GetParam();
  room.setMaster(c.master);
  loadBoard();
  log::LogCapture capture;
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(4)}, c.sender);
  run.frames(1);
  EXPECT_EQ(throwTimes.size(), c.accepted ? 1u : 0u);
  EXPECT_EQ(capture.contains("does not play side 1, whose turn it is"), !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Senders, ThrowSender,
                         ::testing::Values(SenderCase{true, 1, true},    // our own throw back
                                           SenderCase{true, 2, false},   // the other device out of turn
                                           SenderCase{false, 1, true},   // the master's throw reaches us
                                           SenderCase{false, 2, false},  // our own, out of turn
                                           SenderCase{true, 9, false}),  // no player of this room
                         [](const auto& info) {
                           return std::string(info.param.master ? "Master" : "Other") + "FromActor" +
                                  std::to_string(info.param.sender);
                         });

TEST_F(MatchMendsTest, ARestartLoadsTheBoardOnlyOnTheMasterWhichTheOtherFollows) {
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "other device");
    room.setMaster(master);
    loadBoard();
    const std::size_t before = room.levelsLoaded().size();
    // The other device asked for the restart and accepted it (an acceptance
    // counts only while a restart is asked for).
    room.receive(MainGameObject::kViewId, "RPC_RequestForRestartGame", {});
    room.receive(MainGameObject::kViewId, "RPC_RestartGame", {});
    run.frames(2);
    EXPECT_EQ(room.levelsLoaded().size(), before + (master ? 1 : 0));
  }
}

TEST_F(MatchMendsTest, TheEndOfTheMatchIsToldOnceWithTheSideThatReachedTheLastBox) {
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "other device");
    room.setMaster(master);
    loadBoard();
    std::vector<int> ends;
    BoardEvents::gameEnded.subscribe(this, [&](std::int32_t side) { ends.push_back(side); });
    // Both reports name side 2, whose token came to rest on box 100.
    room.receive(MainGameObject::kViewId, "RPC_EndGame", {makeValue("2")});
    room.receive(MainGameObject::kViewId, "RPC_EndGame", {makeValue("2")}, room.localActor());
    run.frames(1);
    BoardEvents::gameEnded.unsubscribe(this);
    EXPECT_EQ(ends, std::vector<int>{2});
  }
}

TEST_F(MatchMendsTest, LeavingTheMatchGoesThroughTheScreensContinuation) {
  loadBoard();
  log::LogCapture capture;
  room.playerLeaves("Bob");
  run.seconds(5.1);
  EXPECT_EQ(room.leaves(), 1);  // left once, though both the controller and the continuation ask
  EXPECT_TRUE(GameConfi::canAskfeedBack);
  run.frames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

}  // namespace
}  // namespace s3d::testing

namespace s3d::testing {
namespace {

TEST_F(MatchMendsTest, NoTapThrowsAgainUntilBothDevicesHaveReportedTheLastMove) {
  loadBoard();
  ASSERT_TRUE(controller().playerMayThrow());  // the master's first turn
  // A throw message has arrived and its move is over on this device; so
  // that side 1 throws next again, a move of each side (refused, "No move").
  const auto cycle = controller().turnCycle().lock();
  cycle->thrown();
  cycle->moveHandedBack(cycle->valueRead(true));
  cycle->moveHandedBack(cycle->valueRead(true));
  ASSERT_EQ(controller().whosTurn(), "1");
  EXPECT_FALSE(controller().playerMayThrow());
  room.receive(MainGameObject::kViewId, "RPC_MyMovementDone", {makeValue("1")});
  run.frames(1);
  EXPECT_FALSE(controller().playerMayThrow());  // the other device is still moving
  room.receive(MainGameObject::kViewId, "RPC_MyMovementDone", {makeValue("1")}, room.localActor());
  run.frames(1);
  EXPECT_TRUE(controller().playerMayThrow());
}

}  // namespace
}  // namespace s3d::testing
