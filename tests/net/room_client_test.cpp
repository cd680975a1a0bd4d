// The game's room client against a real room server in this process: the
// callbacks on the main thread in order, remote calls into scene objects,
// calls held across a level load until the new scene has started, the
// embedded default, and a lost server.
#include "backends/net/RoomClient.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "server/src/EmbeddedRoomServer.h"
#include "server/src/InMemoryRoomDirectory.h"
#include "server/src/RoomLoop.h"
#include "support/EngineTest.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace s3d {
namespace {

using testing::WireClient;
using K = wire::ServerMessage;

// Writes down every room event as a line, and checks it came on the main thread.
class Listener : public Script, public RoomCallbacks {
 public:
  // Passes itself for both arguments, being both a Script and the RoomCallbacks.
  explicit Listener(GameObject& owner) : Script(owner) { Network::addCallbackTarget(*this, *this); }
  std::vector<std::string> events;
  // Once set it stays set, so a single check at the end of a test covers each event before it.
  bool offMainThread = false;

  void note(std::string e) {
    if (!MainThread::isCurrent()) offMainThread = true;
    events.push_back(std::move(e));
  }
  // Searches the whole history, so an event from an earlier step still counts. To wait for a
  // second "joined", look at events.back() instead.
  bool saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

  void OnConnectedToMaster() override { note("connected"); }
  void OnDisconnected(const std::string& cause) override { note("disconnected: " + cause); }
  // The failure callbacks drop the numeric code, so the tests compare the message text alone.
  void OnJoinRandomFailed(int, const std::string& m) override { note("random failed: " + m); }
  void OnCreatedRoom() override { note("created"); }
  void OnCreateRoomFailed(int, const std::string& m) override { note("create failed: " + m); }
  void OnJoinedRoom() override { note("joined"); }
  void OnJoinRoomFailed(int, const std::string& m) override { note("join failed: " + m); }
  void OnLeftRoom() override { note("left"); }
  void OnPlayerEnteredRoom(const PlayerInfo& p) override { note("entered " + p.nickName); }
  void OnPlayerLeftRoom(const PlayerInfo& p) override { note("gone " + p.nickName); }
  void OnMasterClientSwitched(const PlayerInfo& p) override { note("master " + p.nickName); }
  void OnRejoinedRoom(const KeptMatch& m) override { note("rejoined at level " + std::to_string(m.buildIndex)); }
  void OnRejoinRoomFailed(int, const std::string& m) override { note("rejoin failed: " + m); }
};

// A scene object's script that the other device calls.
class Receiver : public Script {
 public:
  explicit Receiver(GameObject& owner) : Script(owner) {
    // Remote calls name their method by this string, so it must match the name the tests send.
    registerRemote("RPC_Value", &Receiver::RPC_Value);
  }
  void start() override { started = true; }
  void RPC_Value(std::int32_t v) {
    values.push_back(v);
    // Read during the call, so that senders[i] belongs to values[i].
    senders.push_back(remoteSenderActor());
    // Kept as a flag because started will be true by the time a test looks; only the moment of the
    // call can show a call that came too early.
    if (!started) calledBeforeStart = true;
  }
  bool started = false;
  bool calledBeforeStart = false;
  std::vector<std::int32_t> values;
  std::vector<int> senders;
};

class RoomClientTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Port 0 lets the system choose a free port, which is read back for the client's settings
    // below.
    ASSERT_TRUE(server.start(0, "127.0.0.1"));
    net::RoomClientConfig config;
    config.port = server.port();
    // The client has to use the server started above and must not start one of its own.
    config.embedWhenAbsent = false;
    // Short timeouts keep the lost-server cases quick.
    config.pingIntervalMs = 250;
    config.silenceLimitMs = 1500;
    config.timeoutMinimumMs = 1500;
    config.timeoutMaximumMs = 2000;
    client = std::make_unique<net::RoomClient>(config);
    // The service is handed over as a plain pointer while the fixture keeps ownership.
    Network::setService(client.get());
    listener = &createObject("listener").addComponent<Listener>();
  }
  // Both clients go before the server they talk to, and the engine is torn down last.
  void TearDown() override {
    other.reset();
    client.reset();
    server.stop();
    EngineTest::TearDown();
  }

  // Runs frames (and pumps the raw client) until the condition holds.
  bool framesUntil(const std::function<bool()>& done, double seconds = 3) {
    // The condition is checked before the first frame, so one that already holds costs no time. On
    // a timeout the result is false, and callers that only want time to pass ignore it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      run.frames(1);
      // With no raw client to pump, a short sleep keeps the loop from spinning.
      if (other) other->pump(1);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // connectUsingSettings only begins the connection; frames must run before isConnected turns
  // true. An ASSERT that fails in here leaves this helper but not the test that called it.
  void connect() {
    ASSERT_TRUE(client->connectUsingSettings());
    ASSERT_TRUE(framesUntil([&] { return client->isConnected(); }));
    client->setNickName("me");
    client->setGameVersion("0.0.1");
  }

  // Replaces any earlier raw client, so a reference returned before is no longer valid. The inbox
  // is emptied after the welcome, and later has and take calls see only what came after it.
  WireClient& otherDevice() {
    other = std::make_unique<WireClient>(server.port(), "you");
    framesUntil([&] { return other->welcomed(); });
    other->inbox.clear();
    return *other;
  }

  server::EmbeddedRoomServer server;
  std::unique_ptr<net::RoomClient> client;
  std::unique_ptr<WireClient> other;
  Listener* listener = nullptr;
};

TEST_F(RoomClientTest, RoomEventsArriveOnTheMainThreadInOrder) {
  connect();
  EXPECT_EQ(client->cloudRegion(), "local");
  // True means only that the request was sent on; the missing room is reported later through the
  // callback.
  EXPECT_TRUE(client->joinRoom("x"));
  ASSERT_TRUE(framesUntil([&] { return listener->saw("join failed: No room named \"x\""); }));
  ASSERT_TRUE(client->createRoom("den", RoomOptions{}));
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  EXPECT_TRUE(client->isMasterClient());

  WireClient& you = otherDevice();
  you.joinRoom("den");
  ASSERT_TRUE(framesUntil([&] { return listener->saw("entered you"); }));
  RoomInfo room = client->currentRoom();
  EXPECT_EQ(room.name, "den");
  ASSERT_EQ(room.players.size(), 2u);
  EXPECT_EQ(room.players[0].nickName, "me");
  EXPECT_TRUE(room.players[0].isMasterClient);
  EXPECT_TRUE(room.players[0].isLocal);
  EXPECT_EQ(room.players[1].nickName, "you");
  EXPECT_EQ(room.players[1].actorNumber, 2);
  ASSERT_EQ(client->playerListOthers().size(), 1u);
  EXPECT_EQ(client->playerListOthers()[0].nickName, "you");

  // The master leaves: the other becomes master.
  ASSERT_TRUE(client->leaveRoom(true));
  // The client counts as out of the room as soon as leaveRoom returns, before the "left" callback
  // has arrived.
  EXPECT_FALSE(client->inRoom());
  ASSERT_TRUE(framesUntil([&] { return listener->saw("left"); }));
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kPlayerLeft); }));
  // The other device joined second and so holds actor number 2, which the server now names as
  // master.
  EXPECT_EQ(you.take(K::kPlayerLeft)->player_left().master_actor(), 2);

  ASSERT_TRUE(client->joinRoom("den"));
  // The first join already left a "joined" in the list, so saw would return true at once; the last
  // event shows the second join.
  ASSERT_TRUE(framesUntil([&] { return listener->events.back() == "joined"; }));
  EXPECT_FALSE(client->isMasterClient());
  you.leave();
  ASSERT_TRUE(framesUntil([&] { return listener->saw("master me"); }));
  EXPECT_TRUE(client->isMasterClient());

  // Comparing the whole list also proves that nothing extra came: no "entered" for the player's
  // own join, and no "disconnected" when only the room was left.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"connected", "join failed: No room named \"x\"", "created",
                                                        "joined", "entered you", "left", "joined", "gone you",
                                                        "master me"}));
  EXPECT_FALSE(listener->offMainThread);
}

TEST_F(RoomClientTest, RequestsOutsideTheirStateAreRefusedHere) {
  log::LogCapture capture;
  // Refused with a false result and a log line. No connection exists yet, so no server could have
  // answered.
  EXPECT_FALSE(client->joinRandomRoom());
  EXPECT_TRUE(capture.contains("not connected"));
  connect();
  ASSERT_TRUE(client->createRoom("a", RoomOptions{}));
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  EXPECT_FALSE(client->createRoom("b", RoomOptions{}));
  EXPECT_TRUE(capture.contains("already in a room"));
  client->disconnect();
  // The state changes at once, while the callback needs frames to run before it reaches the
  // listener.
  EXPECT_FALSE(client->isConnected());
  ASSERT_TRUE(framesUntil([&] { return listener->saw("disconnected: Disconnected by the client"); }));
  // A new connection after a disconnect works as the first did.
  connect();
  // The request itself is accepted, since the client is connected again. Room "a" lost its only
  // player at the disconnect, so the answer is that no room is open.
  EXPECT_TRUE(client->joinRandomRoom());
  ASSERT_TRUE(framesUntil([&] { return listener->saw("random failed: No open room to join"); }));
}

TEST_F(RoomClientTest, AReconnectAtOnceReportsOnlyTheNewConnection) {
  connect();
  client->disconnect();
  // No frame runs between the disconnect and this call, so the first connection's "disconnected"
  // has not been delivered and must now never be.
  ASSERT_TRUE(client->connectUsingSettings());
  ASSERT_TRUE(framesUntil([&] { return client->isConnected(); }));
  // A condition that never holds runs frames for the full 0.2 seconds, giving a late event from
  // the old connection time to show up.
  framesUntil([] { return false; }, 0.2);
  EXPECT_EQ(listener->events, (std::vector<std::string>{"connected", "connected"}));
  EXPECT_TRUE(client->isConnected());
}

TEST_F(RoomClientTest, CallsReachTheViewWithTheirSenderAndBadOnesAreDroppedWithALogLine) {
  GameObject& die = createObject("die");
  die.addComponent<NetworkView>(7);
  Receiver& receiver = die.addComponent<Receiver>();
  connect();
  client->createRoom("calls", RoomOptions{});
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  WireClient& you = otherDevice();
  you.joinRoom("calls");
  ASSERT_TRUE(framesUntil([&] { return listener->saw("entered you"); }));

  // Starts after both players are in the room, so it holds only the lines logged from here on.
  log::LogCapture capture;
  client->rpc(7, "RPC_Value", RpcTarget::All, {makeValue(1)});
  client->rpc(7, "RPC_Value", RpcTarget::Others, {makeValue(99)});  // not back here
  // The call to All runs here and on the other device, the call to Others only there: one value
  // here, two calls there.
  ASSERT_TRUE(framesUntil([&] { return receiver.values.size() == 1 && you.calls().size() == 2; }));
  you.call("RPC_Unknown", wire::TARGET_ALL);
  you.call("RPC_Value", wire::TARGET_ALL, 2);  // three arguments: the wrong types
  // A well-formed call, with one integer for the one parameter of RPC_Value. It must still get
  // through after the two bad ones before it.
  wire::ClientMessage m;
  m.mutable_rpc()->set_view_id(7);
  m.mutable_rpc()->set_method("RPC_Value");
  m.mutable_rpc()->add_args()->set_int_value(3);
  you.send(m);
  // The same message is sent again with only the view changed; its method and argument stay as
  // they were.
  m.mutable_rpc()->set_view_id(8);  // no such object here
  you.send(m);
  // The call to view 8 was sent last, so its log line is the sign that the calls before it have
  // been dealt with too.
  ASSERT_TRUE(framesUntil([&] { return receiver.values.size() == 2 && capture.contains("view 8"); }));
  EXPECT_EQ(receiver.values, (std::vector<std::int32_t>{1, 3}));
  // The first value came from this client, actor 1, and the second from the other device, actor 2.
  EXPECT_EQ(receiver.senders, (std::vector<int>{1, 2}));
  EXPECT_TRUE(capture.contains("RPC_Unknown"));
  EXPECT_GE(capture.count("\"RPC_Value\""), 1);  // the wrong types
  // The call to others reached the other device only.
  ASSERT_TRUE(framesUntil([&] { return you.calls().size() >= 2; }));
  EXPECT_EQ(you.calls()[1].args(0).int_value(), 99);
}

TEST_F(RoomClientTest, CallsAfterTheMastersLoadWaitUntilTheNewSceneHasStarted) {
  SceneManager::registerScene("lobby", [] {});
  SceneManager::registerScene("select", [] {
    GameObject& o = createObject("selection");
    o.addComponent<NetworkView>(3);
    o.addComponent<Receiver>();
  });
  // The position in this table is the build index, so loadLevel(1) means "select".
  SceneManager::setBuildIndexTable({"lobby", "select"});
  // The other device creates the room and is therefore its master, whose level load this client is
  // to follow.
  WireClient& you = otherDevice();
  you.createRoom("load");
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kJoined); }));
  connect();
  // The listener must outlive the change of scene, as the fixture keeps a plain pointer to it.
  dontDestroyOnLoad(listener->gameObject());
  client->setAutomaticallySyncScene(true);
  client->joinRoom("load");
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));

  // The three calls follow the load at once, aimed at a view that does not exist here until
  // "select" has been built.
  you.loadLevel(1);
  wire::ClientMessage m;
  m.mutable_rpc()->set_view_id(3);
  m.mutable_rpc()->set_method("RPC_Value");
  for (int i = 1; i <= 3; ++i) {
    // The message is reused, so without this the second call would carry two arguments and no
    // longer fit RPC_Value.
    m.mutable_rpc()->clear_args();
    m.mutable_rpc()->add_args()->set_int_value(i);
    you.send(m);
  }
  Receiver* receiver = nullptr;
  ASSERT_TRUE(framesUntil([&] {
    // Looked up afresh on each pass, because the view appears only with the new scene and find
    // gives null until then.
    NetworkView* view = NetworkView::find(3);
    receiver = view ? view->gameObject().getComponent<Receiver>() : nullptr;
    return receiver && receiver->values.size() == 3;
  }));
  EXPECT_EQ(SceneManager::activeSceneName(), "select");
  EXPECT_FALSE(receiver->calledBeforeStart);
  // The held calls must come out in the order they were sent, with none lost or repeated.
  EXPECT_EQ(receiver->values, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(RoomClientTest, TheMastersOwnLoadIsFollowedByTheOthersAndItsSceneGetsTheirCalls) {
  SceneManager::registerScene("lobby", [] {});
  SceneManager::registerScene("select", [] {
    GameObject& o = createObject("selection");
    o.addComponent<NetworkView>(3);
    o.addComponent<Receiver>();
  });
  SceneManager::setBuildIndexTable({"lobby", "select"});
  // Here this client creates the room and is its master, the reverse of the test before.
  connect();
  dontDestroyOnLoad(listener->gameObject());
  client->setAutomaticallySyncScene(true);
  client->createRoom("lead", RoomOptions{});
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  WireClient& you = otherDevice();
  you.joinRoom("lead");
  ASSERT_TRUE(framesUntil([&] { return listener->saw("entered you"); }));

  client->loadLevel(1);
  // Goes on at whichever comes first, the other device hearing of the load or the scene changing
  // here, so that its calls are sent as early as possible.
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kLevelLoad) || SceneManager::activeSceneName() == "select"; }));
  you.call("RPC_Value", wire::TARGET_ALL);  // three arguments: dropped with a log line
  wire::ClientMessage m;
  m.mutable_rpc()->set_view_id(3);
  m.mutable_rpc()->set_method("RPC_Value");
  m.mutable_rpc()->add_args()->set_int_value(8);
  you.send(m);
  Receiver* receiver = nullptr;
  ASSERT_TRUE(framesUntil([&] {
    NetworkView* view = NetworkView::find(3);
    receiver = view ? view->gameObject().getComponent<Receiver>() : nullptr;
    return receiver && receiver->values.size() == 1;
  }));
  EXPECT_FALSE(receiver->calledBeforeStart);
  // One sender means one call ran: the badly formed call sent first left no trace in the receiver.
  EXPECT_EQ(receiver->senders, (std::vector<int>{2}));
  // The wait above may have ended on the scene change alone, so the message is awaited here before
  // it is taken.
  ASSERT_TRUE(framesUntil([&] { return you.has(K::kLevelLoad); }));
  EXPECT_EQ(you.take(K::kLevelLoad)->level_load().build_index(), 1);
}

TEST_F(RoomClientTest, AQuietConnectionIsNotTakenForALostOne) {
  connect();
  client->createRoom("quiet", RoomOptions{});
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  // No room traffic is made for 2.5 seconds, against a limit of 1.5. The 250 ms ping interval fits
  // six times into that limit.
  framesUntil([] { return false; }, 2.5);  // well past the client's silence limit
  EXPECT_TRUE(client->isConnected());
  EXPECT_TRUE(client->inRoom());
}

TEST_F(RoomClientTest, ALostServerIsReportedAsADisconnect) {
  connect();
  client->createRoom("doomed", RoomOptions{});
  ASSERT_TRUE(framesUntil([&] { return listener->saw("joined"); }));
  // The server goes without the client asking for anything, so the client has to find out by
  // itself.
  server.stop();
  // Seven seconds instead of the usual three, since the loss shows only after the configured
  // limits of 1.5 to 2 seconds.
  ASSERT_TRUE(framesUntil([&] { return !client->isConnected(); }, 7));
  EXPECT_FALSE(client->inRoom());
  // Read straight after the wait, so the callback must have been delivered by the end of the frame
  // in which isConnected turned false.
  EXPECT_EQ(listener->events.back(), "disconnected: Lost the connection to the room server at 127.0.0.1:" +
                                         std::to_string(client->config().port));
}

TEST_F(RoomClientTest, TheFirstGameOnTheDefaultAddressServesRoomsForTheSecond) {
  // Started and stopped only to learn a port number that is free on this machine.
  server::EmbeddedRoomServer probe;
  ASSERT_TRUE(probe.start(0, "127.0.0.1"));
  const std::uint16_t port = probe.port();
  probe.stop();
  net::RoomClientConfig config;
  config.port = port;
  // Making the default port the same as the port turns this into the default address.
  // embedWhenAbsent keeps its own default here, unlike in the fixture.
  config.localDefaultPort = port;
  net::RoomClient first(config);
  // Declared after first and so destroyed before it: the guest goes before the client that serves
  // the rooms.
  net::RoomClient second(config);
  ASSERT_TRUE(first.connectUsingSettings());
  // Nothing listens on the port yet, so the first client starts serving. The second then finds
  // that server and only connects.
  EXPECT_TRUE(first.servingRooms());
  ASSERT_TRUE(second.connectUsingSettings());
  EXPECT_FALSE(second.servingRooms());
  ASSERT_TRUE(framesUntil([&] { return first.isConnected() && second.isConnected(); }));
  first.setGameVersion("0.0.1");
  second.setGameVersion("0.0.1");
  ASSERT_TRUE(first.createRoom("shared", RoomOptions{}));
  ASSERT_TRUE(framesUntil([&] { return first.inRoom(); }));
  ASSERT_TRUE(second.joinRoom("shared"));
  // Both sides must count two players, which shows that they share one room and not two of the
  // same name.
  ASSERT_TRUE(framesUntil([&] { return second.currentRoom().playerCount == 2 && first.currentRoom().playerCount == 2; }));
}

TEST(RoomClientAddress, ServerAddressesAreReadOrRefused) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    std::uint16_t port;
  };
  // A host without a port takes the default one. 65535 is the largest port accepted; 65536 would
  // wrap to 0 in sixteen bits and must be refused, as must 0 itself, trailing letters, an empty
  // port and an empty host.
  const Case cases[] = {
      {"example.test:1234", true, "example.test", 1234},
      {"10.0.0.2", true, "10.0.0.2", net::defaultServerPort()},
      {"h:65535", true, "h", 65535},
      {"h:0", false, "", 0},
      {"h:65536", false, "", 0},
      {"h:12x", false, "", 0},
      {"h:", false, "", 0},
      {":80", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string host, error;
    std::uint16_t port = 0;
    EXPECT_EQ(net::parseServerAddress(c.text, host, port, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      // A refusal must say why; host and port are not looked at in that case.
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace s3d

namespace s3d {
namespace {

// Two loops of one server sharing their directory: the room is on the
// other loop ("away"), and the client, set up for "home", follows the move
// without a step of its own.
class RoomClientMove : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both loops listen before their threads start, so the ports are known to the clients made
    // below.
    ASSERT_TRUE(home.listen(0, "127.0.0.1"));
    ASSERT_TRUE(away.listen(0, "127.0.0.1"));
    homeThread = std::thread([&] { server::serveUntil(home, stop); });
    awayThread = std::thread([&] { server::serveUntil(away, stop); });
    youLink = std::make_unique<WireClient>(away.port(), "you");
    net::RoomClientConfig config;
    config.port = home.port();
    config.embedWhenAbsent = false;
    client = std::make_unique<net::RoomClient>(config);
    Network::setService(client.get());
    listener = &createObject("listener").addComponent<Listener>();
  }
  // The clients go while both loops still serve. stop must be set before the joins, or the threads
  // would never end and join would wait forever.
  void TearDown() override {
    client.reset();
    youLink.reset();
    bob.reset();
    stop = true;
    homeThread.join();
    awayThread.join();
    EngineTest::TearDown();
  }
  // Unlike the other fixture's version it checks the condition once more after the deadline, so
  // one met in the last pass still counts. It pumps both raw clients, as a test may wait on
  // either.
  bool framesUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
      run.frames(1);
      you().pump(1);
      if (bob) bob->pump(0);
    }
    return done();
  }
  void connect() {
    client->connectUsingSettings();
    ASSERT_TRUE(framesUntil([&] { return client->isConnected(); }));
    client->setNickName("me");
    client->setGameVersion("0.0.1");
  }
  // Called before the event lists are compared in full, since a stray event that came after the
  // comparison would go unnoticed.
  void settle() {  // anything late would arrive now
    for (int i = 0; i < 30; ++i) {
      run.frames(1);
      you().pump(5);
    }
  }

  WireClient& you() { return *youLink; }

  // The directory and settings are declared before the loops because members are initialised in
  // this order and both loops are built from them.
  std::shared_ptr<server::InMemoryRoomDirectory> directory = std::make_shared<server::InMemoryRoomDirectory>();
  server::ServerSettings settings = testing::ServerRig::testSettings();
  server::RoomLoop home{settings, directory}, away{settings, directory};
  // Atomic because the test's thread writes it while both loop threads read it.
  std::atomic<bool> stop{false};
  std::thread homeThread, awayThread;
  std::unique_ptr<WireClient> youLink;  // on the away loop
  std::unique_ptr<WireClient> bob;
  std::unique_ptr<net::RoomClient> client;
  Listener* listener = nullptr;
};

TEST_F(RoomClientMove, AJoinOnAnotherLoopIsFollowedWithNoStepTheScriptsSee) {
  ASSERT_TRUE(framesUntil([&] { return you().welcomed(); }));
  you().createRoom("den");
  ASSERT_TRUE(framesUntil([&] { return you().has(K::kJoined); }));
  connect();
  // The client is connected to the home loop, while "den" was created on the away loop.
  ASSERT_TRUE(client->joinRoom("den"));
  ASSERT_TRUE(framesUntil([&] { return client->inRoom() && you().has(K::kPlayerEntered); }));
  settle();
  // The move between loops must show no "disconnected" and no second "connected", only the join
  // that was asked for.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"connected", "joined"}));
  ASSERT_EQ(client->playerListOthers().size(), 1u);
  EXPECT_EQ(client->playerListOthers()[0].nickName, "you");
  // The raw client and the moved game client are both counted on the away loop.
  EXPECT_EQ(away.stats().clients, 2u);
}

// A device started again comes to its configured loop with the token of a
// seat in a match on the other one: it is seated again there.
TEST_F(RoomClientMove, AReturnToAMatchOnAnotherLoopIsFollowedToTheSeat) {
  ASSERT_TRUE(framesUntil([&] { return you().welcomed(); }));
  you().createRoom("den");
  ASSERT_TRUE(framesUntil([&] { return you().has(K::kJoined); }));
  // Plays the device before its restart, under the nickname that connect() later gives the game
  // client.
  bob = std::make_unique<WireClient>(away.port(), "me");
  ASSERT_TRUE(framesUntil([&] { return bob->welcomed(); }));
  bob->joinRoom("den");
  ASSERT_TRUE(framesUntil([&] { return bob->has(K::kJoined) && you().has(K::kPlayerEntered); }));
  // The token comes with the join reply and has to be kept now, as it is what rejoinRoom hands in
  // later.
  const std::string token = bob->take(K::kJoined)->joined().seat_token();
  // Level 2 is the number that must come back in "rejoined at level 2".
  you().loadLevel(2);
  ASSERT_TRUE(framesUntil([&] { return bob->has(K::kLevelLoad); }));
  // The seat's first holder disappears here, before the game client asks for the same seat.
  bob->vanish();

  connect();
  ASSERT_TRUE(client->rejoinRoom("den", token));
  ASSERT_TRUE(framesUntil([&] { return client->inRoom() && you().has(K::kPlayerBack); }));
  settle();
  // A return is reported as "rejoined" in place of "joined", and the move to the other loop adds
  // no event.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"connected", "rejoined at level 2"}));
  ASSERT_EQ(client->playerListOthers().size(), 1u);
  EXPECT_EQ(client->playerListOthers()[0].nickName, "you");
  EXPECT_FALSE(client->isMasterClient());
  // The client was configured with the home port, so the away address shows that it followed the
  // room.
  EXPECT_EQ(client->roomServerAddress(), away.address());
}

}  // namespace
}  // namespace s3d
