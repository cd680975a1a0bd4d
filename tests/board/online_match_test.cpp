// The match controller's online side, against a fake room service: the
// start of a match, the hand-over of the turn after both devices finished a
// move, the end of the match, the restart handshake, and leaving.
#include "board/BoardEvents.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"
#include "scenes/SceneTable.h"
#include "screens/PlayersPanel.h"
#include "support/BoardFixture.h"
#include "support/BoardRules.h"
#include "support/FakeRoomService.h"
#include "online/NetRoomFn.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class OnlineMatchTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameConfi::isMultiplayerGame = true;
  }
  void fromOtherDevice(const std::string& method, const Values& arguments = {}) {
    room.receive(MainGameObject::kViewId, method, arguments);
    run.frames(1);
  }
  FakeRoomService room{true};
};

// A device that came back to its match stands the tokens where the kept
// values put them, shows the last box and value, and hands the last move
// over with the reports still missing (its own among them when the server
// never had it).
TEST_F(OnlineMatchTest, ADeviceThatCameBackRebuildsTheBoardFromTheKeptMatch) {
  struct Case {
    const char* name;
    bool handingOver;
    int reports;
    bool reportedByYou;
    int reportsSentHere;   // this device's own report, sent at the start
    int reportsStillDue;   // from the other device before the turn passes
  };
  const std::vector<int> kept_values = {3, 5, 2, 6, 1};  // side 2 gave the first
  for (const Case& c : {Case{"TurnWaitingForItsThrow", false, 0, false, 0, 0},
                        Case{"NoReportYet", true, 0, false, 1, 1},
                        Case{"TheOthersReportIn", true, 1, false, 1, 0},
                        Case{"OwnReportIn", true, 1, true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    restoreGameDefaults();
    GameConfi::isMultiplayerGame = true;
    scenes::registerAll();
    room.clearSent();
    room.setMaster(true);  // side 1, which throws next: side 2 began
    KeptMatch kept;
    kept.values = kept_values;
    kept.firstSide = 2;
    kept.sideToMove = 1;
    kept.handingOver = c.handingOver;
    kept.reports = c.reports;
    kept.reportedByYou = c.reportedByYou;
    NetRoomFn::keptMatch = kept;
    std::vector<std::vector<int>> seen;
    BoardEvents::matchRebuilt.subscribe(&seen, [&](std::vector<std::int32_t> v, std::int32_t first) {
      seen.push_back(v);
      EXPECT_EQ(first, 2);
    });
    loadBoard();
    BoardEvents::matchRebuilt.unsubscribe(&seen);
    EXPECT_FALSE(NetRoomFn::keptMatch);
    ASSERT_EQ(seen, std::vector<std::vector<int>>{kept_values});
    int boxes[2] = {0, 0};
    int lastLeft = 0;
    for (std::size_t i = 0; i < kept_values.size(); ++i) {
      int& box = boxes[i % 2 == 0 ? 1 : 0];
      const int to = boxAfterMove(box, kept_values[i]);
      if (box >= 1 && to != box) lastLeft = box;
      box = to;
    }
    EXPECT_EQ(token(1).currentBoxNumber, boxes[0]);
    EXPECT_EQ(token(2).currentBoxNumber, boxes[1]);
    EXPECT_EQ(GameObject::find("diceValueTextBox")->getComponent<Text>()->text(), "1");
    EXPECT_EQ(GameObject::find("playersLastBoxValue")->getComponent<Text>()->text(), std::to_string(lastLeft));
    EXPECT_EQ(room.sentCount("RPC_MyMovementDone"), c.reportsSentHere);
    EXPECT_EQ(controller().whosTurn(), "1");
    if (c.reportsSentHere == 1) {
      EXPECT_EQ(std::get<std::string>(room.sent().back().arguments.at(0)), "1");
    }
    // The reports that are in count (this device's own came back to it at
    // once); the turn passes with the last one.
    run.frames(1);
    if (c.reportsStillDue == 0 && c.handingOver) {
      EXPECT_TRUE(controller().playerMayThrow());
    }
    if (c.reportsStillDue == 1) {
      EXPECT_FALSE(controller().playerMayThrow());
      fromOtherDevice("RPC_MyMovementDone", {makeValue("1")});
    }
    EXPECT_TRUE(controller().playerMayThrow());
    EXPECT_EQ(turnLine(), "It's Your Turn");
  }
}

TEST_F(OnlineMatchTest, TheMasterStartsWithItsTurnAndTheOtherDeviceWaits) {
  loadBoard();
  EXPECT_EQ(turnLine(), "It's Your Turn");
  EXPECT_NE(GameObject::find("settingsButton"), nullptr);
  run.seconds(1.3 + kFrame);
  EXPECT_EQ(bannerText(), "It's Your Turn");

  Engine::get().reset();
  restoreGameDefaults();
  GameConfi::isMultiplayerGame = true;
  scenes::registerAll();
  room.setMaster(false);
  loadBoard();
  EXPECT_EQ(turnLine(), "Wait for your turn");
  run.seconds(2);
  EXPECT_EQ(bannerText(), "");
}

TEST_F(OnlineMatchTest, ThePlayersPanelNamesTheOpponentByTheNameTheyChose) {
  loadBoard();
  const auto names = [] {
    std::vector<std::string> out;
    for (const auto& seat : PlayersPanel::seatsOf(*GameObject::find("MainGameObject")->getComponent<MainGameObject>())) out.push_back(seat.name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"You", "Opponent"})) << "before the room has named anyone";
  room.setOthers({PlayerInfo{2, "", false, false}, PlayerInfo{3, "Ann", false, false}});
  EXPECT_EQ(names(), (std::vector<std::string>{"You", "Ann"}));
  room.setMaster(false);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "You"})) << "the room's master plays side 1";
}

TEST_F(OnlineMatchTest, TheTurnPassesOnlyWhenBothDevicesHaveFinishedTheMove) {
  loadBoard();
  tap();  // the master throws; the message comes back and the die flies
  ASSERT_TRUE(runUntil([&] { return values.size() == 1; }, 10));
  EXPECT_EQ(controller().whosTurn(), "2");
  // Our own move ends: one report, sent to both devices.
  ASSERT_TRUE(runUntil([&] { return room.sentCount("RPC_MyMovementDone") == 1; }, 30));
  run.frames(2);
  EXPECT_EQ(std::get<std::string>(room.sent().back().arguments.at(0)), "2");
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 1);
  EXPECT_EQ(turnLine(), "It's Your Turn");  // nothing changes on the first report
  fromOtherDevice("RPC_MyMovementDone", {makeValue("2")});
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 2);
  EXPECT_EQ(turnLine(), "Wait for your turn");
  // The other side's tap: its throw message reaches this device as well.
  DieApplyFource::enableClickNow = true;
  tap();
  EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 1);  // not this device's turn
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(3)});
  run.frames(1);
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 0);
  ASSERT_TRUE(runUntil([&] { return values.size() == 2; }, 10));
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(token(2).toBeMoveBoxNumber, 3);
  fromOtherDevice("RPC_MyMovementDone", {makeValue("1")});
  ASSERT_TRUE(runUntil([&] { return room.sentCount("RPC_MyMovementDone") == 2; }, 30));
  run.frames(2);
  EXPECT_EQ(turnLine(), "It's Your Turn");
  ASSERT_TRUE(runUntil([&] { return bannerText() == "It's Your Turn"; }, 2));
  EXPECT_TRUE(DieApplyFource::enableClickNow);
}

struct EndCase {
  bool master;
  int lastSide;          // the side whose value came last on this device
  const char* reported;  // the winning side the other device names
  int homeHere;          // the side whose token stands on box 100 here (0: none)
  const char* text;
  bool sound;
};

class OnlineEnd : public OnlineMatchTest, public ::testing::WithParamInterface<EndCase> {};

// Both devices must name the same winner, even when the other device's
// report arrives before this device's own die has rested.
TEST_P(OnlineEnd, BothDevicesAgreeOnTheWinner) {
  const EndCase c = GetParam();
  room.setMaster(c.master);
  loadBoard();
  controller().moveCharNow(1);  // whosTrun "2": side 1 moved last
  if (c.lastSide == 2) controller().moveCharNow(1);
  if (c.homeHere != 0) token(c.homeHere).currentBoxNumber = 100;
  log::LogCapture capture;
  fromOtherDevice("RPC_EndGame", {makeValue(c.reported)});
  EXPECT_TRUE(capture.contains(c.text));
  EXPECT_EQ(capture.contains("with the win sound"), c.sound);
  // The device's own report comes second and changes nothing.
  log::LogCapture second;
  room.receive(MainGameObject::kViewId, "RPC_EndGame", {makeValue(c.master ? "1" : "2")}, room.localActor());
  run.frames(1);
  EXPECT_TRUE(second.contains(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Results, OnlineEnd,
    ::testing::Values(EndCase{true, 1, "1", 0, "Won the game!!!", true},
                      EndCase{false, 2, "2", 0, "Won the game!!!", true},
                      // early: side 2 finished there; here its die has not rested yet
                      EndCase{true, 1, "2", 0, "Better luck next time :(", false},
                      EndCase{false, 1, "2", 0, "Won the game!!!", true},
                      // the token on box 100 here outranks the report
                      EndCase{true, 2, "1", 2, "Better luck next time :(", false},
                      // a report that names no side: the side that moved last here
                      EndCase{true, 2, "ignored", 0, "Better luck next time :(", false},
                      EndCase{false, 2, "ignored", 0, "Won the game!!!", true}));

TEST_F(OnlineMatchTest, AReportThatNamesNoSideIsLogged) {
  loadBoard();
  log::LogCapture capture;
  fromOtherDevice("RPC_EndGame", {makeValue("ignored")});
  EXPECT_TRUE(capture.contains("names no side"));
}

TEST_F(OnlineMatchTest, AnAcceptedRestartReloadsTheBoardOnThisDevice) {
  loadBoard();
  log::LogCapture capture;
  controller().RestartMultiplayerGame();
  EXPECT_TRUE(capture.contains("\" Restart Request Pending...\""));
  ASSERT_EQ(room.sentCount("RPC_RequestForRestartGame"), 1);
  EXPECT_EQ(room.sent().back().target, RpcTarget::Others);
  controller().RestartResponse(true);
  ASSERT_EQ(room.sentCount("RPC_RestartGame"), 1);
  EXPECT_EQ(room.sent().back().target, RpcTarget::All);
  const int loads = SceneManager::loadCount();
  run.frames(2);
  EXPECT_EQ(room.levelsLoaded(), std::vector<int>{2});
  EXPECT_EQ(SceneManager::loadCount(), loads + 1);
  EXPECT_EQ(SceneManager::activeSceneName(), "boardGame");
  EXPECT_EQ(controller().whosTurn(), "1");
}

// Both pressed "Play again" (in either order): the board starts again at
// once, with no request panel to answer.
TEST_F(OnlineMatchTest, TwoRequestsToPlayAgainAnswerEachOther) {
  for (const bool hereFirst : {true, false}) {
    SCOPED_TRACE(hereFirst ? "this device asked first" : "the other asked first");
    loadBoard();
    log::LogCapture capture;
    room.clearSent();
    if (hereFirst) {
      controller().RestartMultiplayerGame();
      fromOtherDevice("RPC_RequestForRestartGame");
      EXPECT_FALSE(capture.contains("restart request panel"));
    } else {
      fromOtherDevice("RPC_RequestForRestartGame");
      controller().RestartMultiplayerGame();
      EXPECT_EQ(room.sentCount("RPC_RequestForRestartGame"), 0);
    }
    ASSERT_EQ(room.sentCount("RPC_RestartGame"), 1);
    const int loads = SceneManager::loadCount();
    run.frames(2);
    EXPECT_EQ(SceneManager::loadCount(), loads + 1);
    EXPECT_EQ(SceneManager::activeSceneName(), "boardGame");
  }
}

TEST_F(OnlineMatchTest, ADeclinedRestartLeavesAfterFiveSeconds) {
  loadBoard();
  log::LogCapture capture;
  controller().RestartResponse(false);
  EXPECT_TRUE(capture.contains("\"Exiting game..\""));
  ASSERT_EQ(room.sentCount("RPC_DeclineRestart"), 1);
  EXPECT_EQ(room.sent().back().target, RpcTarget::Others);
  run.seconds(5 - 2 * kFrame);
  EXPECT_EQ(room.leaves(), 0);
  run.seconds(3 * kFrame);
  EXPECT_EQ(room.leaves(), 1);
  EXPECT_TRUE(GameConfi::canAskfeedBack);
  EXPECT_TRUE(capture.contains("\"StartGame\""));  // the main menu is asked for
}

TEST_F(OnlineMatchTest, TheRequestingDeviceHearsTheDeclineAndLeaves) {
  loadBoard();
  log::LogCapture capture;
  fromOtherDevice("RPC_RequestForRestartGame");
  EXPECT_TRUE(capture.contains("restart request panel"));
  fromOtherDevice("RPC_DeclineRestart");
  EXPECT_TRUE(capture.contains("\"Decline Restart.. Exiting game..\""));
  run.seconds(5 + kFrame);
  EXPECT_EQ(room.leaves(), 1);
}

TEST_F(OnlineMatchTest, TheOtherPlayerLeavingEndsTheMatchOnceAfterFiveSeconds) {
  loadBoard();
  log::LogCapture capture;
  room.playerLeaves("Bob");
  EXPECT_TRUE(capture.contains("\"Bob Disconnected the game you won the game!!!\""));
  run.seconds(5 + kFrame);
  EXPECT_EQ(room.leaves(), 1);
  // Leaving dropped the subscription: a late event is not heard.
  room.playerLeaves("Bob");
  EXPECT_EQ(capture.count("Disconnected the game"), 1);
}

TEST_F(OnlineMatchTest, AfterTheEndTheOtherPlayerLeavingSendsThisOneToTheLobbyInPlainWords) {
  loadBoard();
  fromOtherDevice("RPC_EndGame", {makeValue("2")});
  log::LogCapture capture;
  room.playerLeaves("Bob");
  EXPECT_TRUE(capture.contains("\"Bob left the room. The match is over; back to the lobby.\""));
  EXPECT_FALSE(capture.contains("you won the game"));
  run.seconds(3 + kFrame);
  run.frames(2);
  EXPECT_EQ(room.leaves(), 1);
  EXPECT_EQ(SceneManager::activeSceneName(), "Lobby");
}

// A restart request waits in slow motion while its advertisement runs; the
// match must be back at full speed however the request ends.
struct RestartEnding {
  const char* name;
  bool askedHere;  // this device sent the request (else the other did)
  void (*end)(OnlineMatchTest&, FakeRoomService&, MainGameObject&);
};

class RestartEndings : public OnlineMatchTest, public ::testing::WithParamInterface<RestartEnding> {
 public:
  static void other(FakeRoomService& room, const std::string& method) {
    room.receive(MainGameObject::kViewId, method, {});
  }
};

TEST_P(RestartEndings, LeaveTheTimeScaleAtOne) {
  const RestartEnding c = GetParam();
  loadBoard();
  Time::setTimeScale(0.1f);
  if (c.askedHere) {
    controller().RestartMultiplayerGame();
  } else {
    fromOtherDevice("RPC_RequestForRestartGame");
  }
  c.end(*this, room, controller());
  run.frames(2);
  EXPECT_EQ(Time::timeScale(), 1.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RestartEndings,
    ::testing::Values(
        RestartEnding{"accepted here", false,
                      [](OnlineMatchTest&, FakeRoomService&, MainGameObject& g) { g.RestartResponse(true); }},
        RestartEnding{"declined here", false,
                      [](OnlineMatchTest&, FakeRoomService&, MainGameObject& g) { g.RestartResponse(false); }},
        RestartEnding{"accepted there", true,
                      [](OnlineMatchTest&, FakeRoomService& r, MainGameObject&) {
                        RestartEndings::other(r, "RPC_RestartGame");
                      }},
        RestartEnding{"declined there", true,
                      [](OnlineMatchTest&, FakeRoomService& r, MainGameObject&) {
                        RestartEndings::other(r, "RPC_DeclineRestart");
                      }},
        RestartEnding{"the other left", true,
                      [](OnlineMatchTest&, FakeRoomService& r, MainGameObject&) { r.playerLeaves("Bob"); }}),
    [](const ::testing::TestParamInfo<RestartEnding>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

std::string turnClockLine() { return GameObject::find("turnClockText")->getComponent<Text>()->text(); }

// The server's notice that a turn's time is up throws for the player on its
// own device only, as a tap would; both show the last ten seconds.
TEST_F(OnlineMatchTest, TheTurnClockThrowsForTheLatePlayerOnItsOwnDevice) {
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "other device");
    room.setMaster(master);
    loadBoard();
    room.clearSent();
    run.seconds(1.5);  // the banner has opened the tap
    fromOtherDevice("RPC_TurnClock", {makeValue(1), makeValue(12000)});
    EXPECT_EQ(turnClockLine(), "");
    run.seconds(3.2);  // 8.8 s left
    EXPECT_EQ(turnClockLine(), "9");
    fromOtherDevice("RPC_TurnClock", {makeValue(1), makeValue(0)});
    EXPECT_EQ(turnClockLine(), "");
    EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), master ? 1 : 0);
    // A second notice while that throw is under way throws nothing more.
    fromOtherDevice("RPC_TurnClock", {makeValue(1), makeValue(0)});
    EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), master ? 1 : 0);
    Engine::get().reset();
    restoreGameDefaults();
    GameConfi::isMultiplayerGame = true;
    scenes::registerAll();
  }
}

TEST_F(OnlineMatchTest, ATurnClockNoticeOutOfRangeIsRefusedWithALogLine) {
  loadBoard();
  log::LogCapture capture;
  fromOtherDevice("RPC_TurnClock", {makeValue(3), makeValue(0)});
  fromOtherDevice("RPC_TurnClock", {makeValue(1), makeValue(-5)});
  EXPECT_EQ(capture.count("RPC_TurnClock("), 2);
  EXPECT_EQ(room.sentCount("RPC_RoolDiceWithValue"), 0);
}

TEST_F(OnlineMatchTest, UnknownCallsAndWrongArgumentsAreRefusedWithALogLine) {
  loadBoard();
  log::LogCapture capture;
  fromOtherDevice("RPC_MyMovementDone", {makeValue(2)});
  fromOtherDevice("RPC_Teleport", {makeValue(1)});
  EXPECT_EQ(MainGameObject::multiPlayerMovementDone, 0);
  EXPECT_TRUE(capture.contains("arguments (int) do not fit"));
  EXPECT_TRUE(capture.contains("\"RPC_Teleport\""));
}

}  // namespace
}  // namespace s3d::testing
