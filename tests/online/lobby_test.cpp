// The lobby, the rooms and the online selection against a real room server
// in this process: this process plays one device through the game's room
// client, a raw wire client plays the other.
#include "backends/net/RoomClient.h"
#include "board/GameConfi.h"
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "engine/storage/SettingsStore.h"
#include "online/NetConnect.h"
#include "online/NetRoomFn.h"
#include "online/UiHandler.h"
#include "online/UserSelectionUIHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "scenes/SceneTable.h"
#include "screens/PauseMenuScript.h"
#include "server/src/EmbeddedRoomServer.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/UdpRelay.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace s3d {
namespace {

using testing::WireClient;
using K = wire::ServerMessage;

// Fixture of two devices and one server in this process: the client installed as the Network
// service is this device, and the wire client is the other. The pointers to the relay and the
// other device stay null until a test asks for them, and framesUntil drives whichever exist.
// Frames, relay and wire client advance only when the test runs them, so each wait for the network
// has to go through framesUntil.
class LobbyTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scenes::registerAll();
    // A dropped seat is kept a second: a lost link is a departure soon after.
    server::ServerSettings settings;
    settings.seatSeconds = 1;
    // Port 0 lets the system pick a free port, so the server has to be started before
    // server.port() can be given to the client. If the start fails, the test body is skipped but
    // TearDown still runs, with a null client.
    ASSERT_TRUE(server.start(0, "127.0.0.1", settings));
    client = makeClient(server.port());
    Network::setService(client.get());
  }
  // The order matters. Engine objects are reset while the room service is still installed, and
  // Network, which was handed a raw pointer, is cleared before the client behind it is destroyed.
  // The server stops last, after its clients are gone.
  void TearDown() override {
    other.reset();
    relay.reset();
    Engine::get().reset();
    Network::setService(nullptr);
    client.reset();
    server.stop();
    EngineTest::TearDown();
  }

  // The short timeouts let a cut link be noticed well within the eight seconds that the lost
  // connection test allows.
  static std::unique_ptr<net::RoomClient> makeClient(std::uint16_t port) {
    net::RoomClientConfig config;
    config.port = port;
    config.embedWhenAbsent = false;
    config.pingIntervalMs = 250;
    config.timeoutMinimumMs = 500;
    config.timeoutMaximumMs = 800;
    return std::make_unique<net::RoomClient>(config);
  }

  // The limit is real time, not game time. The condition is tested before the clock, so one that
  // already holds costs no frame and one met by the last frame still counts. Without a wire client
  // to pump, a millisecond of sleep keeps the loop from spinning. A condition that never holds
  // turns this into a plain wait.
  bool framesUntil(const std::function<bool()>& done, double seconds = 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      run.frames(1);
      if (relay) relay->pump();
      if (other) other->pump(1);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Looked up afresh at each call, because loading a scene replaces the object: a reference kept
  // across a second visit to the lobby would dangle. Call it only while the lobby is the loaded
  // scene.
  UiHandler& lobby() {
    GameObject* object = GameObject::find("UiHandler");
    EXPECT_NE(object, nullptr);
    return *object->getComponent<UiHandler>();
  }
  // Joins visibility and text in one value, so a text left behind in a closed blocker cannot be
  // mistaken for one on screen.
  std::string blocker() { return lobby()._blockerObj->activeSelf() ? lobby()._blockerText->text() : "(hidden)"; }
  std::string errorText() { return lobby()._errorText->text(); }

  // Opens the lobby and waits until it is connected.
  void openLobby() {
    SceneManager::loadScene("Lobby");
    run.frames(1);
    EXPECT_EQ(blocker(), "Loading...");
    ASSERT_TRUE(framesUntil([&] { return blocker() == "(hidden)"; }));
    EXPECT_TRUE(lobby()._matchMakingPanel->activeSelf());
    EXPECT_TRUE(lobby()._findMatchBtn->activeSelf());
    EXPECT_FALSE(lobby()._cancelMatchBtn->activeSelf());
  }

  // Connects straight to the server's port, even when this device goes through the relay, so
  // cutting the relay leaves the other device online. The inbox is emptied after the welcome so
  // that has() finds only what a test causes. The reference lasts until the member is reset or
  // replaced.
  WireClient& otherDevice() {
    other = std::make_unique<WireClient>(server.port(), "you");
    EXPECT_TRUE(framesUntil([&] { return other->welcomed(); }));
    other->inbox.clear();
    return *other;
  }

  // The other device creates a friend room; this one joins it by name
  // through the lobby's controls and waits with the others there.
  void joinTheOthersRoom(WireClient& you, const std::string& name) {
    you.createRoom(name);
    // The join goes by name over another connection, so the room must be confirmed before this
    // device asks for it.
    ASSERT_TRUE(framesUntil([&] { return you.has(K::kJoined); }));
    lobby().OnVsFriendsBtn();
    lobby()._joinRoomName->setText(name);
    lobby().OnJoinRoomBtn();
    ASSERT_TRUE(framesUntil([&] { return blocker() == "Wait..."; }));
  }

  // This device reaches the server through a relay of the test's own,
  // which passes everything at once until it is cut.
  void throughRelay() {
    testing::UdpRelaySettings settings;
    settings.serverPort = server.port();
    settings.dropShare = 0;
    settings.delaySeconds = settings.jitterSeconds = 0;
    relay = std::make_unique<testing::UdpRelay>(settings);
    ASSERT_TRUE(relay->ok()) << relay->error();
    // The old client is taken out of Network before the assignment below destroys it. Call this
    // before the lobby is opened, or the lobby will connect through the direct client.
    Network::setService(nullptr);
    client = makeClient(relay->port());
    Network::setService(client.get());
  }

  server::EmbeddedRoomServer server;
  std::unique_ptr<testing::UdpRelay> relay;
  std::unique_ptr<net::RoomClient> client;
  std::unique_ptr<WireClient> other;
};

TEST_F(LobbyTest, TheClientSettingsAreSetOnceConnected) {
  openLobby();
  EXPECT_TRUE(client->automaticallySyncScene());
  EXPECT_EQ(client->gameVersion(), "0.0.1");
  // No game-services name here: a guest number from 0 to 99.
  const std::string nick = client->nickName();
  ASSERT_EQ(nick.rfind("Guest_", 0), 0u) << nick;
  const std::string number = nick.substr(6);
  ASSERT_FALSE(number.empty());
  // Leading zeros are refused: "Guest_7" and "Guest_0" pass, "Guest_07" does not.
  EXPECT_TRUE(number == "0" || number.front() != '0') << nick;
  EXPECT_LE(std::stoi(number), 99);
}

TEST_F(LobbyTest, ALobbyOpenedWhileConnectedShowsItsPanelsAtOnce) {
  openLobby();
  SceneManager::loadScene("Lobby");  // a second visit, still connected
  // Two frames and no wait for the network: the panels have to come from the connection that
  // already exists, not from a new one being made.
  run.frames(2);
  EXPECT_EQ(blocker(), "(hidden)");
  EXPECT_TRUE(lobby()._matchMakingPanel->activeSelf());
}

TEST_F(LobbyTest, ARandomMatchWithNoOpenRoomWaitsInARoomOfItsOwnThenLoadsTheSelection) {
  openLobby();
  lobby().OnFindMatchBtn();
  ASSERT_TRUE(framesUntil([&] { return client->inRoom(); }));
  const std::string name = client->currentRoom().name;
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(lobby()._createdRoomName->text(), "");  // a matchmaking room is not announced
  EXPECT_TRUE(lobby()._cancelMatchBtn->activeSelf());
  EXPECT_FALSE(lobby()._findMatchBtn->activeSelf());
  WireClient& you = otherDevice();
  you.joinRandom();
  // This device made the room: it is the master and loads the selection.
  ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == "OnlineSelection"; }));
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kLevelLoad); }));
  // Build index 4 is the selection scene, the same one this device has just opened. The message
  // shows that the master's load is passed on to the other player.
  EXPECT_EQ(you.take(K::kLevelLoad)->level_load().build_index(), 4);
}

// The roles of the previous test are reversed: the other device made the room and is its master,
// so this one must stay in the lobby until the level load arrives.
TEST_F(LobbyTest, ARandomMatchJoinsAnOpenRoomAndWaitsForTheMastersLoad) {
  openLobby();
  WireClient& you = otherDevice();
  you.createRoom("friends");
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kJoined); }));
  lobby().OnFindMatchBtn();
  ASSERT_TRUE(framesUntil([&] { return blocker() == "Wait..."; }));
  EXPECT_FALSE(client->isMasterClient());
  // A few frames in which a wrong load by this device would show before the master has asked for
  // one.
  run.frames(5);
  EXPECT_EQ(SceneManager::activeSceneName(), "Lobby");  // only the master loads
  you.loadLevel(4);
  ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == "OnlineSelection"; }));
}

TEST_F(LobbyTest, AFriendRoomShowsItsNameAndBothNicknames) {
  openLobby();
  lobby().OnVsFriendsBtn();
  EXPECT_TRUE(lobby()._vsFriendPanel->activeSelf());
  lobby().OnCreateRoomBtn();
  EXPECT_EQ(blocker(), "Loading...");
  ASSERT_TRUE(framesUntil([&] { return lobby()._friendRoomPanel->activeSelf(); }));
  EXPECT_EQ(blocker(), "(hidden)");
  const std::string name = lobby()._createdRoomName->text();
  EXPECT_EQ(name, client->currentRoom().name);
  EXPECT_EQ(lobby()._user1Txt->text(), client->nickName());
  WireClient& you = otherDevice();
  you.joinRoom(name);
  // Nobody presses anything here: the second player's entry alone makes the creator, as master,
  // load the selection.
  ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == "OnlineSelection"; }));
}

TEST_F(LobbyTest, TheJoinerSeesBothNicknamesInTheRoomsOrder) {
  openLobby();
  WireClient& you = otherDevice();
  // An ASSERT inside a helper leaves only the helper, so this wrapper is what ends the test when
  // the join fails.
  ASSERT_NO_FATAL_FAILURE(joinTheOthersRoom(you, "pals"));
  // The creator comes first on both devices, so this device's own nickname is in the second place.
  EXPECT_EQ(lobby()._user1Txt->text(), "you");
  EXPECT_EQ(lobby()._user2Txt->text(), client->nickName());
}

TEST_F(LobbyTest, RoomErrorsShowForTwoSecondsAndANewerOneGetsItsFullTime) {
  openLobby();
  lobby().OnVsFriendsBtn();
  lobby().OnJoinRoomBtn();  // the field is empty
  run.frames(1);
  EXPECT_EQ(errorText(), "Enter Room Id");
  EXPECT_FALSE(client->inRoom());
  // Puts the second error halfway through the first one's two seconds. Were the first timer still
  // running, it would clear the newer text after about one second instead of two, and the check on
  // the time shown would fail.
  run.seconds(1.0);
  lobby()._joinRoomName->setText("nowhere");
  lobby().OnJoinRoomBtn();
  ASSERT_TRUE(framesUntil([&] { return errorText() != "Enter Room Id"; }));
  const std::string missing = errorText();
  EXPECT_NE(missing.find("nowhere"), std::string::npos) << missing;
  const double shownAt = Time::time();
  ASSERT_TRUE(framesUntil([&] { return errorText().empty(); }, 5));
  EXPECT_NEAR(Time::time() - shownAt, 2.0, 0.1);
  EXPECT_TRUE(lobby()._vsFriendPanel->activeSelf());  // the panels stay
}

TEST_F(LobbyTest, ATakenRandomNameIsDrawnAgain) {
  openLobby();
  // The next random draw, taken by the other player first.
  Random::seed(42);
  const std::string first = randomRoomName();
  // Seeding again makes the lobby's next draw repeat the name just taken. This holds only while
  // nothing else draws from Random in the frames between here and the press of the create button.
  Random::seed(42);
  WireClient& you = otherDevice();
  you.createRoom(first);
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kJoined); }));
  log::LogCapture capture;
  lobby().OnVsFriendsBtn();
  lobby().OnCreateRoomBtn();
  ASSERT_TRUE(framesUntil([&] { return lobby()._friendRoomPanel->activeSelf(); }));
  EXPECT_NE(lobby()._createdRoomName->text(), first);
  // Proves that the collision took place. A different name alone would also result if some other
  // draw had shifted the sequence.
  EXPECT_TRUE(capture.contains("the random room name is taken"));
  EXPECT_EQ(errorText(), "");
}

TEST_F(LobbyTest, TheOtherPlayerLeavingBeforeTheMatchReturnsToTheFirstStateAndTheBlockerCloses) {
  openLobby();
  WireClient& you = otherDevice();
  ASSERT_NO_FATAL_FAILURE(joinTheOthersRoom(you, "pals"));
  you.leave();
  // The text starts with the nickname that otherDevice() gave the wire client.
  ASSERT_TRUE(framesUntil([&] { return blocker() == "you Disconnected the game"; }));
  EXPECT_TRUE(lobby()._matchMakingPanel->activeSelf());
  ASSERT_TRUE(framesUntil([&] { return !client->inRoom(); }));
  EXPECT_TRUE(lobby()._blockerCloseBtn->activeSelf());
  lobby().OnBlockerCloseBtn();
  EXPECT_EQ(blocker(), "(hidden)");
  EXPECT_TRUE(lobby()._findMatchBtn->activeSelf());
}

TEST_F(LobbyTest, ANoAnswerIsTriedAgainThenShownWithAWayBackToTheMainMenu) {
  // Nothing listens on this port.
  const std::uint16_t port = server.port();
  // The port was read before the stop, so the new client aims at one that has just fallen silent.
  server.stop();
  Network::setService(nullptr);
  client = makeClient(port);
  Network::setService(client.get());
  SceneManager::loadScene("Lobby");
  run.frames(1);
  // The limit is 30 seconds rather than 3 because every attempt has to fail before the text
  // appears.
  ASSERT_TRUE(framesUntil([&] { return blocker().rfind("Cannot reach the game server", 0) == 0; }, 30)) << blocker();
  // In plain words: where the server is and why it failed stay in the log.
  EXPECT_EQ(blocker(), UiHandler::kNoServerText);
  EXPECT_EQ(blocker().find(std::to_string(port)), std::string::npos);
  NetConnect* connect = GameObject::find("NetConnect")->getComponent<NetConnect>();
  EXPECT_EQ(connect->attemptsMade(), NetConnect::kConnectAttempts);
  // With no connection there is no lobby to go back to, so here the button opens the main menu,
  // whereas after a departure it only closes the blocker.
  lobby().OnBlockerCloseBtn();
  run.frames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

TEST_F(LobbyTest, ASearchSaysWhatItDoesForHowLongAndGivesUpWithAWayBack) {
  openLobby();
  lobby().OnFindMatchBtn();
  run.frames(1);
  const auto searchText = [&] { return lobby()._searchText->text(); };
  EXPECT_EQ(searchText().rfind("Searching for a player...", 0), 0u) << searchText();
  ASSERT_TRUE(framesUntil([&] { return client->inRoom(); }));
  // The extra 0.2 s keeps the count at 5 although some frames have already passed. The space in
  // the text looked for below keeps "15 s" from matching.
  run.seconds(5.2);
  EXPECT_NE(searchText().find(" 5 s"), std::string::npos) << searchText();
  EXPECT_TRUE(lobby().searching());
  // Together with the 5.2 s above this comes to the timeout plus 0.2 s, just past the moment of
  // giving up.
  run.seconds(UiHandler::kSearchTimeoutSeconds - 5);
  EXPECT_FALSE(lobby().searching());
  EXPECT_EQ(blocker(), UiHandler::kNoPlayerFoundText);
  EXPECT_EQ(searchText(), "");
  ASSERT_TRUE(framesUntil([&] { return !client->inRoom(); })) << "the waiting room is left";
  lobby().OnBlockerCloseBtn();  // the way back: the lobby's first state
  EXPECT_EQ(blocker(), "(hidden)");
  EXPECT_TRUE(lobby()._findMatchBtn->activeSelf());
}

TEST_F(LobbyTest, TheNameTypedInTheLobbyIsTheNicknameAndIsRememberedForTheNextVisit) {
  testing::TempDir data;
  ASSERT_TRUE(storage::openStoredSettings(data.path()));
  openLobby();
  const std::string guest = client->nickName();
  EXPECT_EQ(guest.rfind("Guest_", 0), 0u) << guest;
  EXPECT_EQ(lobby()._nickNameField->text(), guest) << "the player sees the name others will see";
  // Outer spaces are dropped and inner runs become one. No button confirms the name: creating the
  // room is what applies it.
  lobby()._nickNameField->setText("  Ann   Lee ");
  lobby().OnVsFriendsBtn();
  lobby().OnCreateRoomBtn();
  ASSERT_TRUE(framesUntil([&] { return lobby()._friendRoomPanel->activeSelf(); }));
  EXPECT_EQ(client->nickName(), "Ann Lee");
  EXPECT_EQ(lobby()._user1Txt->text(), "Ann Lee");
  lobby().OnMainMenuBtn();
  run.frames(3);
  // The second visit has to connect anew: openLobby() expects "Loading...", which a lobby opened
  // while connected does not show.
  ASSERT_FALSE(client->isConnected());
  openLobby();
  EXPECT_EQ(client->nickName(), "Ann Lee") << "remembered, not drawn again";
  EXPECT_EQ(lobby()._nickNameField->text(), "Ann Lee");
  // Closed while the temporary directory still exists, since that is removed at the end of the
  // scope.
  storage::closeStoredSettings();
}

TEST_F(LobbyTest, ACreatedRoomHasANameToReadOutAndItsSpokenFormJoinsIt) {
  openLobby();
  lobby().OnVsFriendsBtn();
  lobby().OnCreateRoomBtn();
  ASSERT_TRUE(framesUntil([&] { return lobby()._friendRoomPanel->activeSelf(); }));
  const std::string name = lobby()._createdRoomName->text();
  // Two words and a number, in lower case letters, digits and hyphens.
  EXPECT_EQ(std::count(name.begin(), name.end(), '-'), 2) << name;
  EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << name;
  lobby().OnShowLobbyBtn();
  ASSERT_TRUE(framesUntil([&] { return !client->inRoom(); }));
  WireClient& you = otherDevice();
  you.createRoom("green-otter-27");
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kJoined); }));
  lobby().OnVsFriendsBtn();
  // Joins "green-otter-27": the ends are trimmed, capitals lowered and spaces turned into hyphens.
  lobby()._joinRoomName->setText("  Green Otter 27 ");  // as heard
  lobby().OnJoinRoomBtn();
  // The last room may still be on its way out: the player is told so and
  // presses Join again.
  for (int tries = 0; tries < 60 && errorText() == NetRoomFn::kTryAgainText; ++tries) {
    // The condition never holds, so this is a plain wait of 0.05 s, and 60 tries give the old room
    // about three seconds to go.
    framesUntil([] { return false; }, 0.05);
    lobby().OnJoinRoomBtn();
  }
  ASSERT_TRUE(framesUntil([&] { return blocker() == "Wait..."; })) << errorText();
  EXPECT_EQ(client->currentRoom().name, "green-otter-27");
}

TEST_F(LobbyTest, TheBackKeyGoesOneStepBackAtATime) {
  openLobby();
  // The release gets a frame of its own so that the next call counts as a new press.
  const auto back = [&] {
    InputQueue::keyDown(Key::Escape);
    run.frames(1);
    InputQueue::keyUp(Key::Escape);
    run.frames(1);
  };
  lobby().OnVsFriendsBtn();
  back();
  EXPECT_TRUE(lobby()._matchMakingPanel->activeSelf());
  EXPECT_FALSE(lobby()._vsFriendPanel->activeSelf());
  lobby().OnFindMatchBtn();
  back();
  EXPECT_FALSE(lobby().searching());
  EXPECT_TRUE(lobby()._findMatchBtn->activeSelf());
  // With no panel open and no search running, the only step left is out of the lobby.
  back();
  run.frames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

TEST_F(LobbyTest, TheMainMenuDisposesOfTheRoomService) {
  openLobby();
  ASSERT_TRUE(NetRoomFn::instance);
  lobby().OnMainMenuBtn();
  run.frames(3);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  EXPECT_FALSE(NetRoomFn::instance);
  // The fixture still owns the client, so it can be asked after the room service object is gone.
  EXPECT_FALSE(client->isConnected());
}

TEST_F(LobbyTest, ASecondRoomServiceDestroysItself) {
  openLobby();
  NetRoomFn* first = NetRoomFn::instance.get();
  GameObject& extra = createObject("NetRoomFn copy");
  extra.addComponent<NetRoomFn>();
  run.frames(1);
  // The copy must neither take over the instance nor clear it when it is destroyed.
  EXPECT_EQ(NetRoomFn::instance.get(), first);
  EXPECT_EQ(GameObject::find("NetRoomFn copy"), nullptr);
}

// This device's own connection goes in the selection or on the board: the
// screen says so and returns to the main menu as it does after the other's
// departure (two seconds in the selection, five on the board), and the
// other device is told that this one left.
TEST_F(LobbyTest, ALostConnectionInTheSelectionOrOnTheBoardIsShownThenTheMainMenuOpens) {
  struct Case {
    const char* scene;
    int buildIndex;
    double secondsShown;  // game time before the main menu opens
  };
  // Each case builds its own relay, client and other device and ends in the main menu, so the
  // second starts from a new connection.
  for (const Case& c : {Case{"OnlineSelection", 4, 2.0}, Case{"boardGame", 2, 5.0}}) {
    SCOPED_TRACE(c.scene);
    throughRelay();
    openLobby();
    WireClient& you = otherDevice();
    ASSERT_NO_FATAL_FAILURE(joinTheOthersRoom(you, "pals"));
    you.loadLevel(4);
    if (c.buildIndex != 4) {
      // The board is reached as in a match, through the selection, so that scene has to be open
      // before the next load is sent.
      ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == "OnlineSelection"; }));
      you.loadLevel(c.buildIndex);
    }
    ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == c.scene; }));
    run.frames(3);

    auto shown = [&]() -> std::string {
      if (c.buildIndex == 2) {
        PauseMenuScript* screens = PauseMenuScript::classInstance.get();
        // The board's screens may be gone while scenes change, which counts as nothing shown.
        return screens && screens->adBlocker->activeSelf() ? screens->blockerText->text() : "(hidden)";
      }
      auto* selection = GameObject::find("UserSelectionUIHandler")->getComponent<UserSelectionUIHandler>();
      return selection->blockerGameObj->activeSelf() ? selection->blockerText->text() : "(hidden)";
    };
    EXPECT_EQ(shown(), "(hidden)");
    // A departure found later must come from this cut, not from an earlier message.
    you.inbox.clear();
    log::LogCapture capture;
    // The link goes silent without a goodbye, so both the client and the server learn of the loss
    // only by their timeouts.
    relay->cut();
    if (c.buildIndex == 2) {
      // The board tells the player that it is coming back to the match.
      ASSERT_TRUE(framesUntil([&] { return shown() != "(hidden)"; }, 8)) << "the drop was never shown";
      EXPECT_EQ(shown(), NetRoomFn::kComingBackText);
    }
    // The seat is kept no longer than the server's second.
    ASSERT_TRUE(framesUntil([&] { return shown() == NetRoomFn::kConnectionLostText; }, 8))
        << "the loss was never shown; the screen shows " << shown();
    EXPECT_TRUE(capture.contains("coming back to room \"pals\""));
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(capture.contains("Lost the connection to the room server"));
    const double shownAt = Time::time();
    ASSERT_TRUE(framesUntil([&] { return SceneManager::activeSceneName() == "StartGame"; }, 10));
    EXPECT_NEAR(Time::time() - shownAt, c.secondsShown, 0.1);
    run.frames(2);
    EXPECT_FALSE(NetRoomFn::instance);  // the main menu disposed of the room service
    // The server tells the other device once the kept seat has run out. That device is still
    // connected because it never used the relay.
    ASSERT_TRUE(framesUntil([&] { return you.has(K::kPlayerLeft); }, 8));

    // The reference to the other device ends here; the next case makes a new one.
    other.reset();
    relay.reset();
  }
}

}  // namespace
}  // namespace s3d
