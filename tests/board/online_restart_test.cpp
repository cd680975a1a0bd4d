// Restarts of an online match when both players act at once: two requests
// crossing, two acceptances, and a departure after the restart.
#include "board/MainGameObject.h"
#include "online/NetRoomFn.h"
#include "platform/core/GameObject.h"
#include "engine/log/LogCapture.h"
#include "platform/core/Scene.h"
#include "support/BoardFixture.h"
#include "scenes/SceneTable.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

constexpr double kRestartFrame = 1.0 / 60.0 + 1e-6;

class OnlineRestartTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameConfi::isMultiplayerGame = true;
  }
  void fromOtherDevice(const std::string& method) {
    room.receive(MainGameObject::kViewId, method, {});
    run.frames(1);
  }
  FakeRoomService room{true};
};

// Both ask, both see the other's request and both accept: the board starts
// again once on this device, and the room is asked for one load.
TEST_F(OnlineRestartTest, TwoRequestsAtOnceAndTwoAcceptancesRestartTheBoardOnce) {
  for (bool master : {true, false}) {
    SCOPED_TRACE(master ? "the master client" : "the other device");
    room.setMaster(master);
    loadBoard();
    room.clearSent();
    const int loadsBefore = SceneManager::loadCount();
    const std::size_t levelsBefore = room.levelsLoaded().size();
    controller().RestartMultiplayerGame();
    fromOtherDevice("RPC_RequestForRestartGame");  // crossed on the way
    controller().RestartResponse(true);            // ours, back to us too
    room.receive(MainGameObject::kViewId, "RPC_RestartGame", {});  // theirs
    run.frames(4);
    EXPECT_EQ(room.sentCount("RPC_RequestForRestartGame"), 1);
    EXPECT_EQ(room.levelsLoaded().size() - levelsBefore, master ? 1u : 0u) << "the master loads the board once";
    EXPECT_EQ(SceneManager::loadCount() - loadsBefore, master ? 1 : 0);
    EXPECT_EQ(SceneManager::activeSceneName(), "boardGame");
    EXPECT_EQ(room.leaves(), 0);
  }
}

// Play again, and again: each match of the room begins with the side that
// threw second in the one before, on both devices alike.
TEST_F(OnlineRestartTest, EachRematchBeginsWithTheSideThatThrewSecondLastTime) {
  for (bool master : {true, false}) {
    SCOPED_TRACE(master ? "the master client" : "the other device");
    room.setMaster(master);
    // The room service lives on from the lobby, as in a match.
    GameObject& service = createObject("NetRoomFn");
    service.addComponent<NetRoomFn>();
    run.frames(1);
    ASSERT_TRUE(NetRoomFn::instance);
    std::vector<int> firstSides;
    loadBoard();
    for (int match = 0; match < 3; ++match) {
      if (match > 0) {
        controller().RestartMultiplayerGame();
        fromOtherDevice("RPC_RestartGame");  // the other accepted
        if (!master) SceneManager::loadScene("boardGame");  // the master's load, followed
        run.frames(4);
      }
      firstSides.push_back(controller().firstSide());
      EXPECT_EQ(controller().whosTurn(), std::to_string(firstSides.back()));
      EXPECT_EQ(turnLine(), (firstSides.back() == 1) == master ? "It's Your Turn" : "Wait for your turn");
    }
    EXPECT_EQ(firstSides, (std::vector<int>{1, 2, 1}));
    destroy(service);
    run.frames(1);
    Engine::get().reset();
    restoreGameDefaults();
    GameConfi::isMultiplayerGame = true;
    scenes::registerAll();
  }
}

// The match restarted; then the other player leaves: this device shows it
// once and leaves for the main menu after five seconds, as in any match.
TEST_F(OnlineRestartTest, ADepartureAfterARestartEndsTheMatchOnce) {
  loadBoard();
  controller().RestartMultiplayerGame();
  fromOtherDevice("RPC_RestartGame");  // the other accepted
  run.frames(3);
  ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
  log::LogCapture capture;
  room.playerLeaves("Bob");
  EXPECT_EQ(capture.count("\"Bob Disconnected the game you won the game!!!\""), 1);
  run.seconds(5 - 2 * kRestartFrame);
  EXPECT_EQ(room.leaves(), 0);
  run.seconds(3 * kRestartFrame);
  EXPECT_EQ(room.leaves(), 1);
  EXPECT_TRUE(capture.contains("\"StartGame\""));
}

// A request this device made, then the other player leaves instead of
// answering: the wait ends with the departure, not for ever.
TEST_F(OnlineRestartTest, ADepartureWhileARestartIsPendingEndsTheWait) {
  loadBoard();
  log::LogCapture capture;
  controller().RestartMultiplayerGame();
  EXPECT_TRUE(capture.contains("\" Restart Request Pending...\""));
  room.playerLeaves("Bob");
  EXPECT_EQ(capture.count("\"Bob Disconnected the game you won the game!!!\""), 1);
  run.seconds(5 + kRestartFrame);
  EXPECT_EQ(room.leaves(), 1);
}

}  // namespace
}  // namespace s3d::testing
