// The online character selection on one device, against the fake room
// service: the starting choices, the refusals, the clash of two taps on one
// character, both ready before the board loads, and the other's departure.
#include "board/GameConfi.h"
#include "engine/log/LogCapture.h"
#include "engine/storage/SettingsStore.h"
#include "online/KeptSeat.h"
#include "online/NetRoomFn.h"
#include "online/UserSelectionUIHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/net/NetworkView.h"
#include "scenes/SceneTable.h"
#include "support/EngineTest.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace s3d::testing {
namespace {

using Char = GameConfi::GameChars;
constexpr int kView = UserSelectionUIHandler::kViewId;

class SelectionTest : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scenes::registerAll();
    GameConfi::isMultiplayerGame = false;
    NetRoomFn::keptMatch.reset();
    // The stored settings the selection keeps the match's seat in.
    std::string pattern = (std::filesystem::temp_directory_path() / "s3d-selection-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    ASSERT_TRUE(storage::openStoredSettings(dataDir));
    // The room service the lobby leaves behind, which passes departures on.
    createObject("NetRoomFn").addComponent<NetRoomFn>();
  }
  void open(bool master) {
    room.setMaster(master);
    SceneManager::loadScene(4);
    run.frames(3);  // the load, the start, our announcement back
    screen = GameObject::find("UserSelectionUIHandler")->getComponent<UserSelectionUIHandler>();
    room.clearSent();
  }
  int selectionsSent() const { return room.sentCount("RPC_UpdateUserSelection"); }
  void fromOther(const std::string& method, const Values& arguments = {}) {
    room.receive(kView, method, arguments);
    run.frames(1);
  }
  float modelX(Char c) const { return GameObject::find(gameCharName(c))->transform().position().x; }
  float labelX(int side) const {
    return (side == 1 ? screen->user1Txt : screen->user2Txt)->transform().position().x;
  }

  void TearDown() override {
    EngineTest::TearDown();
    storage::closeStoredSettings();
    std::filesystem::remove_all(dataDir);
  }

  FakeRoomService room{true};
  UserSelectionUIHandler* screen = nullptr;
  std::string dataDir;
};

TEST_F(SelectionTest, StartMarksTheGameOnlineAndPutsEachLabelOverItsDefault) {
  keptSeat::forget();
  open(true);
  EXPECT_TRUE(GameConfi::isMultiplayerGame);
  // The seat is kept from here on: a program killed now can come back.
  const std::optional<keptSeat::Seat> seat = keptSeat::load();
  ASSERT_TRUE(seat.has_value());
  EXPECT_EQ(seat->room, "test");
  EXPECT_EQ(seat->token, "a-seat-token");
  keptSeat::forget();
  EXPECT_EQ(GameConfi::charPlayer1, Char::Spider);
  EXPECT_EQ(GameConfi::charPlayer2, Char::Minotaur);
  EXPECT_EQ(screen->user1Txt->text(), "tester");
  EXPECT_FLOAT_EQ(labelX(1), modelX(Char::Spider));  // our own announcement came back
  fromOther("RPC_UpdateUserSelection", {makeValue(4), makeValue(false)});
  EXPECT_FLOAT_EQ(labelX(2), modelX(Char::Minotaur));
}

TEST_F(SelectionTest, ATapOnAHeldCharacterSendsNothingAndAFreeOneMovesOnlyThisSide) {
  open(true);
  screen->tapCharacter(Char::Spider);    // our own
  screen->tapCharacter(Char::Minotaur);  // the other's
  EXPECT_EQ(selectionsSent(), 0);
  screen->tapCharacter(Char::Horse);
  ASSERT_EQ(selectionsSent(), 1);
  run.frames(1);
  EXPECT_EQ(GameConfi::charPlayer1, Char::Horse);
  EXPECT_EQ(GameConfi::charPlayer2, Char::Minotaur);
  EXPECT_FLOAT_EQ(labelX(1), modelX(Char::Horse));
}

TEST_P(SelectionTest, TwoTapsOnOneFreeCharacterLeaveItWithWhicheverArrivedFirst) {
  // The room delivers calls to all in one order to both devices; each drops
  // the later choice of a character the other side already holds.
  const bool oursFirst = GetParam();
  open(true);
  room.setLoopback(false);
  screen->tapCharacter(Char::Horse);
  ASSERT_EQ(selectionsSent(), 1);
  const Values ours{makeValue(7), makeValue(true)};
  const Values theirs{makeValue(7), makeValue(false)};
  if (oursFirst) {
    room.receive(kView, "RPC_UpdateUserSelection", ours, room.localActor());
    room.receive(kView, "RPC_UpdateUserSelection", theirs);
  } else {
    room.receive(kView, "RPC_UpdateUserSelection", theirs);
    room.receive(kView, "RPC_UpdateUserSelection", ours, room.localActor());
  }
  run.frames(1);
  EXPECT_NE(GameConfi::charPlayer1, GameConfi::charPlayer2);
  EXPECT_EQ(oursFirst ? GameConfi::charPlayer1 : GameConfi::charPlayer2, Char::Horse);
  EXPECT_EQ(oursFirst ? GameConfi::charPlayer2 : GameConfi::charPlayer1,
            oursFirst ? Char::Minotaur : Char::Spider);
}

INSTANTIATE_TEST_SUITE_P(Order, SelectionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OursFirst" : "TheirsFirst"; });

TEST_F(SelectionTest, AChoiceForTheWrongSideOrNoCharacterIsRefusedWithALogLine) {
  open(true);
  log::LogCapture capture;
  fromOther("RPC_UpdateUserSelection", {makeValue(6), makeValue(true)});  // the other device speaks for side 1
  fromOther("RPC_UpdateUserSelection", {makeValue(8), makeValue(false)});
  fromOther("RPC_UpdateUserSelection", {makeValue(-1), makeValue(false)});
  EXPECT_EQ(GameConfi::charPlayer1, Char::Spider);
  EXPECT_EQ(GameConfi::charPlayer2, Char::Minotaur);
  EXPECT_TRUE(capture.contains("does not play side 1"));
  EXPECT_TRUE(capture.contains("8 is not a character"));
  EXPECT_TRUE(capture.contains("-1 is not a character"));
}

TEST_F(SelectionTest, OnlyTheSecondReadyLoadsTheBoardAndOnlyOnTheMaster) {
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "other device");
    open(master);
    const std::size_t loadsBefore = room.levelsLoaded().size();
    screen->OnStartGameBtn();
    EXPECT_FALSE(screen->playBtn->activeSelf());
    run.frames(1);
    EXPECT_EQ(screen->readyCount(), 1);
    EXPECT_EQ(room.levelsLoaded().size(), loadsBefore);
    // Still free to change character until the board loads.
    screen->tapCharacter(Char::Horse);
    EXPECT_EQ(selectionsSent(), 1);
    fromOther("RPC_PlayerReady");
    if (master) {
      // The board replaces the selection within that frame.
      ASSERT_EQ(room.levelsLoaded().size(), loadsBefore + 1);
      EXPECT_EQ(room.levelsLoaded().back(), 2);
    } else {
      EXPECT_EQ(screen->readyCount(), 2);
      EXPECT_TRUE(screen->blockerGameObj->activeSelf());  // waiting for the master's load
      EXPECT_EQ(room.levelsLoaded().size(), loadsBefore);
    }
    run.frames(2);
  }
}

TEST_F(SelectionTest, AReadyRepeatedByOneDeviceCountsOnce) {
  open(true);
  fromOther("RPC_PlayerReady");
  fromOther("RPC_PlayerReady");
  EXPECT_EQ(screen->readyCount(), 1);
  EXPECT_TRUE(room.levelsLoaded().empty());
}

TEST_F(SelectionTest, TheOtherLeavingIsShownAndTwoSecondsLaterTheMenuOpens) {
  open(false);
  room.playerLeaves("you");
  EXPECT_EQ(screen->blockerText->text(), "you Disconnected the game");
  EXPECT_TRUE(screen->blockerGameObj->activeSelf());
  run.seconds(1.9);
  EXPECT_EQ(SceneManager::activeSceneName(), "OnlineSelection");
  run.seconds(0.2);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  EXPECT_GE(room.leaves(), 1);
}

// The other's link drops in the selection: the screen counts its kept seat
// down, and when it is back tells it again that we are ready, since its
// screen opened afresh.
TEST_F(SelectionTest, WhileTheOtherIsAwayTheScreenWaitsAndOnItsReturnOurReadyIsSentAgain) {
  open(true);
  screen->OnStartGameBtn();
  run.frames(1);
  ASSERT_EQ(screen->readyCount(), 1);
  room.clearSent();
  NetRoomFn::OnPlayerAwayFromRoom.raise("you", 3000);
  EXPECT_TRUE(screen->blockerGameObj->activeSelf());
  EXPECT_EQ(screen->blockerText->text(), "Waiting for you to come back (3)");
  run.seconds(1.05);
  EXPECT_EQ(screen->blockerText->text(), "Waiting for you to come back (2)");
  NetRoomFn::OnPlayerBackInRoom.raise("you");
  EXPECT_FALSE(screen->blockerGameObj->activeSelf());
  ASSERT_EQ(room.sentCount("RPC_PlayerReady"), 1);
  EXPECT_EQ(room.sent().front().target, RpcTarget::Others);
  run.seconds(2);
  EXPECT_FALSE(screen->blockerGameObj->activeSelf());  // the count-down stopped
  EXPECT_EQ(screen->readyCount(), 1);
}

// A device that dropped during the selection and came back: the server's
// record names both sides' last choices, and the screen opens with them
// (a side that had chosen nothing keeps its first character, unless the
// other holds it), announcing its own again. A kept board is left for the
// board.
TEST_F(SelectionTest, AReturnToTheSelectionOpensWithTheChoicesAsTheyWereMade) {
  struct Case {
    const char* what;
    bool master;
    int levelKept;  // scene the kept match was played in
    int first, second;
    Char side1, side2;
  };
  const int selection = SceneManager::buildIndexOf("OnlineSelection");
  const int board = SceneManager::buildIndexOf("boardGame");
  const Case cases[] = {
      {"side 2 back, both had chosen", false, selection, 7, 2, Char::Horse, Char::Bird},
      {"side 1 back, side 2 had not chosen", true, selection, 7, -1, Char::Horse, Char::Minotaur},
      {"side 2 back without a choice, side 1 on its first", false, selection, 4, -1, Char::Minotaur, Char::Spider},
      {"a kept board is not the selection's", false, board, 7, 2, Char::Spider, Char::Minotaur},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptMatch kept;
    kept.buildIndex = c.levelKept;
    kept.characters[0] = c.first;
    kept.characters[1] = c.second;
    NetRoomFn::keptMatch = kept;
    room.clearSent();
    room.setMaster(c.master);
    SceneManager::loadScene(selection);
    run.frames(3);
    screen = GameObject::find("UserSelectionUIHandler")->getComponent<UserSelectionUIHandler>();
    EXPECT_EQ(GameConfi::charPlayer1, c.side1);
    EXPECT_EQ(GameConfi::charPlayer2, c.side2);
    EXPECT_FLOAT_EQ(labelX(1), modelX(c.side1));
    EXPECT_FLOAT_EQ(labelX(2), modelX(c.side2));
    ASSERT_EQ(selectionsSent(), 1);
    EXPECT_EQ(room.sent().front().arguments.at(0), makeValue(static_cast<int>(c.master ? c.side1 : c.side2)));
    EXPECT_EQ(NetRoomFn::keptMatch.has_value(), c.levelKept != selection);
    NetRoomFn::keptMatch.reset();
  }
}

}  // namespace
}  // namespace s3d::testing
