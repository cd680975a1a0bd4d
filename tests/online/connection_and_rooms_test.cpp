// The connection's retries after it has once been made, the nickname a
// signed-in player is known by, leaving when there is no room, and the
// creator of a room hearing of its own entry once.
#include "backends/net/RoomClient.h"
#include "engine/log/LogCapture.h"
#include "online/NetConnect.h"
#include "online/NetRoomFn.h"
#include "platform/core/GameObject.h"
#include "platform/net/Network.h"
#include "server/src/EmbeddedRoomServer.h"
#include "services/GameServiceHandler.h"
#include "support/EngineTest.h"
#include "support/ServicesFixture.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace s3d {
namespace {

// A room service whose connection the test makes succeed or fail by raising
// the service's own callbacks.
class ScriptedRoomService final : public RoomService {
 public:
  ScriptedRoomService() { Network::setService(this); }
  ~ScriptedRoomService() override { Network::setService(nullptr); }

  int connects = 0;
  int leaves = 0;
  bool connected = false;
  bool inRoomNow = false;

  void connectionMade() {
    connected = true;
    Network::forEachCallbackTarget([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
  }
  void connectionLost(const std::string& cause) {
    connected = false;
    Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnDisconnected(cause); });
  }

  bool isConnected() const override { return connected; }
  bool isConnectedAndReady() const override { return connected; }
  bool connectUsingSettings() override {
    ++connects;
    return true;
  }
  void disconnect() override { connected = false; }
  std::string cloudRegion() const override { return "test"; }
  void setAutomaticallySyncScene(bool) override {}
  bool automaticallySyncScene() const override { return true; }
  void setNickName(const std::string& nickName) override { nick = nickName; }
  std::string nickName() const override { return nick; }
  void setGameVersion(const std::string&) override {}
  std::string gameVersion() const override { return "0.0.1"; }
  int countOfPlayers() const override { return 1; }
  bool joinRandomRoom() override { return true; }
  bool createRoom(const std::string&, const RoomOptions&) override { return true; }
  bool joinRoom(const std::string&) override { return true; }
  bool leaveRoom(bool) override {
    ++leaves;
    inRoomNow = false;
    return true;
  }
  bool inRoom() const override { return inRoomNow; }
  RoomInfo currentRoom() const override { return {}; }
  std::vector<PlayerInfo> playerListOthers() const override { return {}; }
  bool isMasterClient() const override { return true; }
  void loadLevel(int) override {}
  void rpc(int, const std::string&, RpcTarget, const Values&) override {}

  std::string nick;
};

class ConnectionTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    NetConnect::onConnectionFailed.subscribe(this, [this](std::string cause) { failures.push_back(cause); });
  }
  void TearDown() override {
    NetConnect::onConnectionFailed.unsubscribe(this);
    ServicesTest::TearDown();
  }
  // Runs frames in real time (the retries wait on the real clock) until the
  // condition holds; false after the seconds.
  bool realFramesUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      run.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  NetConnect& startConnecting() {
    NetConnect& connect = createObject("NetConnect").addComponent<NetConnect>();
    run.frames(1);
    EXPECT_EQ(room.connects, 1);
    return connect;
  }

  ScriptedRoomService room;
  std::vector<std::string> failures;
};

// Attempts that failed before a connection was made do not count against a
// later drop: it gets every attempt again.
TEST_F(ConnectionTest, ADropAfterASuccessGetsEveryAttemptAgain) {
  startConnecting();
  room.connectionLost("no answer");  // the first attempt fails
  ASSERT_TRUE(realFramesUntil([&] { return room.connects == 2; }, 3));
  room.connectionMade();
  run.frames(2);

  room.connectionLost("the link dropped");
  const int before = room.connects;
  while (failures.empty()) {
    const int made = room.connects;
    ASSERT_TRUE(realFramesUntil([&] { return room.connects > made || !failures.empty(); }, 3))
        << "no further attempt and no failure";
    if (failures.empty()) room.connectionLost("still no answer");
  }
  EXPECT_EQ(room.connects - before, NetConnect::kConnectAttempts);
  EXPECT_EQ(failures, std::vector<std::string>{"still no answer"});
}

// A player signed in to the game services still plays under a guest name
// until they choose one in the lobby: on a desktop the services' user name
// is the machine's account, which is neither chosen nor meant for strangers.
TEST_F(ConnectionTest, ASignedInPlayerWhoChoseNoNameIsAGuestNotTheServicesUserName) {
  GameServiceHandler& handler = makeServicesObject();
  finishSignIn();
  ASSERT_EQ(handler.GetServiceUserName(), "Tester");
  startConnecting();
  room.connectionMade();
  EXPECT_NE(room.nickName(), "Tester");
  EXPECT_EQ(room.nickName().rfind("Guest_", 0), 0u) << room.nickName();
}

TEST_F(ConnectionTest, LeavingTheMatchOutsideARoomAsksTheServiceForNothing) {
  createObject("NetRoomFn").addComponent<NetRoomFn>();
  run.frames(1);
  ASSERT_TRUE(NetRoomFn::instance);
  room.connected = true;
  NetRoomFn::instance->DisconnectTheMultiplayer();
  EXPECT_EQ(room.leaves, 0);
  room.inRoomNow = true;
  NetRoomFn::instance->DisconnectTheMultiplayer();
  EXPECT_EQ(room.leaves, 1);
}

// Through the game's own room client and a real server on loopback.
class RoomEntryTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.start(0, "127.0.0.1"));
    net::RoomClientConfig config;
    config.port = server.port();
    config.embedWhenAbsent = false;
    client = std::make_unique<net::RoomClient>(config);
    Network::setService(client.get());
    NetRoomFn::OnPlayerEnterRoom.subscribe(this, [this](std::string name) { entered.push_back(name); });
    createObject("NetRoomFn").addComponent<NetRoomFn>();
    ASSERT_TRUE(client->connectUsingSettings());
    ASSERT_TRUE(framesUntil([&] { return client->isConnectedAndReady(); }));
    client->setNickName("me");
    client->setGameVersion("0.0.1");
  }
  void TearDown() override {
    NetRoomFn::OnPlayerEnterRoom.unsubscribe(this);
    other.reset();
    Engine::get().reset();
    Network::setService(nullptr);
    client.reset();
    server.stop();
    EngineTest::TearDown();
  }
  bool framesUntil(const std::function<bool()>& done, double seconds = 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      run.frames(1);
      if (other) other->pump(1);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void settle() { framesUntil([] { return false; }, 0.2); }

  server::EmbeddedRoomServer server;
  std::unique_ptr<net::RoomClient> client;
  std::unique_ptr<testing::WireClient> other;
  std::vector<std::string> entered;
};

TEST_F(RoomEntryTest, TheCreatorHearsOfItsOwnEntryOnceAndOfTheOthersOnce) {
  NetRoomFn::instance->CreateNewRoom("mine", false);
  ASSERT_TRUE(framesUntil([&] { return client->inRoom(); }));
  settle();
  EXPECT_EQ(entered, std::vector<std::string>{"me"});

  other = std::make_unique<testing::WireClient>(server.port(), "you");
  ASSERT_TRUE(framesUntil([&] { return other->welcomed(); }));
  other->joinRoom("mine");
  ASSERT_TRUE(framesUntil([&] { return entered.size() >= 2; }));
  settle();
  EXPECT_EQ(entered, (std::vector<std::string>{"me", "you"}));
}

}  // namespace
}  // namespace s3d
