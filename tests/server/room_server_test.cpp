// The room server over a real transport on loopback: matchmaking, rooms,
// the master client, ordering of calls, limits and malformed input.
#include "support/WireClient.h"

#include "engine/log/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

std::vector<std::string> nickNames(const wire::Joined& j) {
  std::vector<std::string> out;
  for (const auto& p : j.players()) out.push_back(p.nick_name());
  return out;
}

TEST(RoomServer, WelcomeNamesTheRegionAndCountsPlayers) {
  ServerRig rig;
  rig.clients.push_back(std::make_unique<WireClient>(rig.loop.port(), "a"));
  WireClient& a = *rig.clients.back();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.welcomed(); }));
  auto w = a.take(K::kWelcome);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->welcome().region(), "test");
  EXPECT_EQ(w->welcome().players_online(), 1);

  rig.connect("b");
  wire::ClientMessage count;
  count.mutable_get_count();
  a.send(count);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kCount); }));
  EXPECT_EQ(a.take(K::kCount)->count().players_online(), 2);
}

TEST(RoomServer, RandomMatchFailsWithoutAnOpenRoomAndJoinsTheOldestOne) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  WireClient& c = rig.connect("c");

  a.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kRefused); }));
  auto refused = a.take(K::kRefused)->refused();
  EXPECT_EQ(refused.request(), wire::REQUEST_JOIN_RANDOM);
  EXPECT_EQ(refused.code(), server::kNoOpenRoom);
  EXPECT_EQ(refused.message(), "No open room to join");

  a.createRoom("first");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.createRoom("second");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  auto created = a.take(K::kJoined)->joined();
  EXPECT_TRUE(created.created());
  EXPECT_EQ(created.local_actor(), 1);
  EXPECT_EQ(created.master_actor(), 1);

  c.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  auto joined = c.take(K::kJoined)->joined();
  EXPECT_EQ(joined.name(), "first");
  EXPECT_FALSE(joined.created());
  EXPECT_EQ(nickNames(joined), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(joined.local_actor(), 2);
  EXPECT_EQ(joined.master_actor(), 1);
  auto entered = a.take(K::kPlayerEntered)->player_entered().player();
  EXPECT_EQ(entered.nick_name(), "c");
  EXPECT_EQ(entered.actor_number(), 2);
  EXPECT_FALSE(b.has(K::kPlayerEntered));
}

TEST(RoomServer, HiddenAndClosedRoomsAreNotMatched) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  WireClient& c = rig.connect("c");
  a.createRoom("hidden", true, false);
  b.createRoom("closed", false, true);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined) && b.has(K::kJoined); }));
  c.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kRefused); }));
  EXPECT_EQ(c.take(K::kRefused)->refused().code(), server::kNoOpenRoom);
  // A hidden room is still reached by its name.
  c.joinRoom("hidden");
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined); }));
}

TEST(RoomServer, VersionsNeverMeet) {
  ServerRig rig;
  WireClient& old1 = rig.connect("old", "0.0.1");
  WireClient& new1 = rig.connect("new", "0.0.2");
  // The version may also be set after connecting.
  WireClient& late = rig.connect("late", "");
  late.setPlayer("late", "0.0.1");

  old1.createRoom("r");
  ASSERT_TRUE(rig.pumpUntil([&] { return old1.has(K::kJoined); }));
  new1.joinRandom();
  new1.joinRoom("r");
  ASSERT_TRUE(rig.pumpUntil([&] { return new1.inbox.size() >= 2; }));
  EXPECT_EQ(new1.take(K::kRefused)->refused().code(), server::kNoOpenRoom);
  EXPECT_EQ(new1.take(K::kRefused)->refused().code(), server::kRoomMissing);
  // The same name is free in the other version.
  new1.createRoom("r");
  ASSERT_TRUE(rig.pumpUntil([&] { return new1.has(K::kJoined); }));

  late.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return late.has(K::kJoined); }));
  EXPECT_EQ(nickNames(late.take(K::kJoined)->joined()), (std::vector<std::string>{"old", "late"}));
}

TEST(RoomServer, CreateAndJoinRefusalsCarryAReason) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxRooms = 3;
  ServerRig rig(settings);
  WireClient& owner = rig.connect("owner");
  WireClient& closer = rig.connect("closer");
  WireClient& guest = rig.connect("guest");
  WireClient& other = rig.connect("other");
  owner.createRoom("full", true, true, 1);
  closer.createRoom("shut", false, true, 2);
  ASSERT_TRUE(rig.pumpUntil([&] { return owner.has(K::kJoined) && closer.has(K::kJoined); }));

  struct Case {
    const char* what;
    std::function<void()> ask;
    wire::Request request;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"taken name", [&] { guest.createRoom("full"); }, wire::REQUEST_CREATE_ROOM, server::kRoomNameTaken,
       "A room named \"full\" already exists"},
      {"empty name", [&] { guest.createRoom(""); }, wire::REQUEST_CREATE_ROOM, server::kBadName,
       "A room name has 1 to 64 characters"},
      {"long name", [&] { guest.createRoom(std::string(65, 'x')); }, wire::REQUEST_CREATE_ROOM, server::kBadName,
       "A room name has 1 to 64 characters"},
      {"too many players", [&] { guest.createRoom("big", true, true, 17); }, wire::REQUEST_CREATE_ROOM,
       server::kBadRoomSize, "A room holds 1 to 16 players"},
      {"missing room", [&] { guest.joinRoom("nowhere"); }, wire::REQUEST_JOIN_ROOM, server::kRoomMissing,
       "No room named \"nowhere\""},
      {"full room", [&] { guest.joinRoom("full"); }, wire::REQUEST_JOIN_ROOM, server::kRoomFull, "Room \"full\" is full"},
      {"closed room", [&] { guest.joinRoom("shut"); }, wire::REQUEST_JOIN_ROOM, server::kRoomClosed,
       "Room \"shut\" is closed"},
      {"already in a room", [&] { owner.joinRoom("shut"); }, wire::REQUEST_JOIN_ROOM, server::kAlreadyInRoom,
       "Already in room \"full\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireClient& asker = c.code == server::kAlreadyInRoom ? owner : guest;
    c.ask();
    ASSERT_TRUE(rig.pumpUntil([&] { return asker.has(K::kRefused); }));
    auto r = asker.take(K::kRefused)->refused();
    EXPECT_EQ(r.request(), c.request);
    EXPECT_EQ(r.code(), c.code);
    EXPECT_EQ(r.message(), c.message);
  }

  // The room limit: two rooms exist, a third fits, a fourth does not.
  guest.createRoom("third");
  ASSERT_TRUE(rig.pumpUntil([&] { return guest.has(K::kJoined); }));
  other.createRoom("fourth");
  ASSERT_TRUE(rig.pumpUntil([&] { return other.has(K::kRefused); }));
  auto r = other.take(K::kRefused)->refused();
  EXPECT_EQ(r.code(), server::kTooManyRooms);
  EXPECT_EQ(r.message(), "The server holds its limit of 3 rooms; try again later");
}

TEST(RoomServer, MasterPassesInJoinOrderAndEmptyRoomsVanish) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  WireClient& c = rig.connect("c");
  a.createRoom("trio", true, true, 3);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("trio");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  c.joinRoom("trio");
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined); }));
  EXPECT_EQ(c.take(K::kJoined)->joined().local_actor(), 3);

  a.leave(true);  // inactive or not, a player who leaves is gone
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kLeftRoom) && b.has(K::kPlayerLeft) && c.has(K::kPlayerLeft); }));
  for (WireClient* w : {&b, &c}) {
    auto left = w->take(K::kPlayerLeft)->player_left();
    EXPECT_EQ(left.player().nick_name(), "a");
    EXPECT_EQ(left.player().actor_number(), 1);
    EXPECT_EQ(left.master_actor(), 2);
  }
  // A newcomer gets a fresh actor number, never a reused one.
  a.inbox.clear();
  a.joinRoom("trio");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  auto back = a.take(K::kJoined)->joined();
  EXPECT_EQ(back.local_actor(), 4);
  EXPECT_EQ(back.master_actor(), 2);
  EXPECT_EQ(nickNames(back), (std::vector<std::string>{"b", "c", "a"}));

  b.leave(false);
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kPlayerLeft); }));
  EXPECT_EQ(c.take(K::kPlayerLeft)->player_left().master_actor(), 3);

  c.leave();
  a.leave();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.loop.stats().rooms == 0; }));
  b.inbox.clear();
  b.createRoom("trio");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  EXPECT_TRUE(b.take(K::kJoined)->joined().created());
}

TEST(RoomServer, LeavingOutsideARoomIsANotice) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  a.leave();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice); }));
  EXPECT_EQ(a.take(K::kNotice)->notice().code(), server::kNotInRoom);
  EXPECT_FALSE(a.has(K::kLeftRoom));
}

struct Pair {
  ServerRig& rig;
  WireClient& a;
  WireClient& b;
};

Pair pairInRoom(ServerRig& rig) {
  auto [a, b] = rig.pairInRoom();
  return {rig, a, b};
}

TEST(RoomServer, CallsToAllReachBothInOneOrder) {
  ServerRig rig;
  auto [_, a, b] = pairInRoom(rig);
  constexpr int kEach = 40;
  for (int i = 0; i < kEach; ++i) {
    a.call("RPC_Test", wire::TARGET_ALL, i, "a");
    b.call("RPC_Test", wire::TARGET_ALL, i, "b");
    rig.pumpAll(0);
  }
  ASSERT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 2 * kEach && b.calls().size() == 2 * kEach; }));
  const auto seenByA = a.calls();
  const auto seenByB = b.calls();
  int nextA = 0, nextB = 0;
  for (std::size_t i = 0; i < seenByA.size(); ++i) {
    EXPECT_EQ(seenByA[i].SerializeAsString(), seenByB[i].SerializeAsString()) << "at " << i;
    const auto& call = seenByA[i];
    ASSERT_EQ(call.args_size(), 3);
    EXPECT_EQ(call.view_id(), 7);
    EXPECT_EQ(call.method(), "RPC_Test");
    EXPECT_TRUE(call.args(2).bool_value());
    // Each sender's calls keep their order and carry its actor number.
    if (call.args(1).string_value() == "a") {
      EXPECT_EQ(call.sender_actor(), 1);
      EXPECT_EQ(call.args(0).int_value(), nextA++);
    } else {
      EXPECT_EQ(call.sender_actor(), 2);
      EXPECT_EQ(call.args(0).int_value(), nextB++);
    }
  }
  EXPECT_EQ(nextA, kEach);
  EXPECT_EQ(nextB, kEach);
}

TEST(RoomServer, CallsToOthersSkipTheSender) {
  ServerRig rig;
  auto [_, a, b] = pairInRoom(rig);
  a.call("RPC_Others", wire::TARGET_OTHERS, 5, "x");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 1; }));
  rig.settle(0.05);
  EXPECT_TRUE(a.calls().empty());
  EXPECT_EQ(b.calls()[0].sender_actor(), 1);
  EXPECT_EQ(b.calls()[0].args(0).int_value(), 5);
}

TEST(RoomServer, OnlyTheMastersLevelLoadIsFollowed) {
  ServerRig rig;
  auto [_, a, b] = pairInRoom(rig);
  a.loadLevel(4);
  b.loadLevel(2);
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kLevelLoad) && b.has(K::kNotice); }));
  rig.settle(0.05);
  EXPECT_EQ(b.take(K::kLevelLoad)->level_load().build_index(), 4);
  EXPECT_EQ(b.take(K::kNotice)->notice().code(), server::kNotMaster);
  EXPECT_FALSE(a.has(K::kLevelLoad));
}

TEST(RoomServer, CallsOverTheRateAreRefusedUntilTimePasses) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxCallsPerSecond = 10;
  ServerRig rig(settings);
  auto [_, a, b] = pairInRoom(rig);
  rig.now += 5;  // the bucket is full again
  for (int i = 0; i < 25; ++i) a.call("RPC_Flood", wire::TARGET_OTHERS, i);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice); }));
  rig.settle(0.1);
  EXPECT_EQ(b.calls().size(), 10u);
  auto n = a.take(K::kNotice)->notice();
  EXPECT_EQ(n.code(), server::kTooManyCalls);
  EXPECT_EQ(n.message(), "Too many messages: at most 10 a second");
  EXPECT_FALSE(n.disconnecting());

  b.inbox.clear();
  rig.now += 0.5;  // half a second buys five more
  for (int i = 0; i < 8; ++i) a.call("RPC_Flood", wire::TARGET_OTHERS, i);
  rig.settle(0.1);
  EXPECT_EQ(b.calls().size(), 5u);
}

TEST(RoomServer, OversizedAndLongNamedInputIsRefused) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxMessageBytes = 200;
  ServerRig rig(settings);
  auto [_, a, b] = pairInRoom(rig);
  a.call("RPC_Big", wire::TARGET_ALL, 1, std::string(300, 'x'));
  a.call(std::string(65, 'm'), wire::TARGET_ALL);
  a.setPlayer(std::string(33, 'n'), "0.0.1");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.inbox.size() >= 3; }));
  rig.settle(0.05);
  std::vector<int> codes;
  for (const auto& m : a.inbox) codes.push_back(m.notice().code());
  EXPECT_EQ(codes, (std::vector<int>{server::kTooLarge, server::kBadCall, server::kBadName}));
  EXPECT_THAT(a.inbox[0].notice().message(), ::testing::MatchesRegex("Message of 3[0-9][0-9] bytes refused: the limit is 200"));
  EXPECT_TRUE(b.calls().empty());
  // Still served afterwards.
  a.call("RPC_Small", wire::TARGET_OTHERS);
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 1; }));
}

TEST(RoomServer, MalformedPacketsAreDroppedWithALogLineThenTheClientIsCut) {
  log::LogCapture capture;
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxMalformedPackets = 3;
  ServerRig rig(settings);
  auto [_, a, b] = pairInRoom(rig);
  const std::vector<std::string> garbage = {
      std::string("\xff\xff\xff\xff", 4),  // not a message at all
      std::string(),                       // a message without a body
      std::string("\x3a\x05\x12\x03\xc3\x28\x41", 7),  // a method name that is not UTF-8
  };
  a.sendRaw(garbage[0]);
  a.sendRaw(garbage[1]);
  a.call("RPC_StillHere", wire::TARGET_OTHERS);
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 1; }));
  EXPECT_EQ(capture.count("malformed packet"), 2);
  EXPECT_EQ(rig.loop.stats().malformedPackets, 2u);

  a.sendRaw(garbage[2]);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.disconnected() && b.has(K::kPlayerLeft); }));
  auto n = a.take(K::kNotice);
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->notice().disconnecting());
  EXPECT_EQ(n->notice().message(), "Too many malformed packets");
}

TEST(RoomServer, ADeadPeerLeavesItsRoomWithinSixSeconds) {
  ServerRig rig;
  auto [_, a, b] = pairInRoom(rig);
  const auto start = std::chrono::steady_clock::now();
  a.vanish();
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kPlayerLeft); }, 8));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 6.0);
  auto left = b.take(K::kPlayerLeft)->player_left();
  EXPECT_EQ(left.player().nick_name(), "a");
  EXPECT_EQ(left.master_actor(), 2);
  EXPECT_EQ(rig.loop.stats().clients, 1u);
}

// ---- one port served by several hosts ------------------------------------

// Eight small hosts share the rig's port; the kernel spreads clients over
// them by address, and every client has a socket of its own.
server::ServerSettings manyHostSettings() {
  server::ServerSettings s = ServerRig::testSettings();
  s.maxClients = 64;
  s.peersPerHost = 8;
  return s;
}

// Connects clients named prefix1, prefix2, … until one is served by another
// host than `other`; the ones that landed beside `other` leave again, so
// that host serves `other` alone.
WireClient& connectElsewhere(ServerRig& rig, const std::string& prefix, const std::string& other) {
  const int otherHost = rig.loop.hostOf(other);
  EXPECT_GE(otherHost, 0);
  for (int i = 1; i <= 40; ++i) {
    const std::string nick = prefix + std::to_string(i);
    WireClient& c = rig.connect(nick);
    EXPECT_TRUE(rig.pumpUntil([&] { return rig.loop.hostOf(nick) >= 0; }));
    if (rig.loop.hostOf(nick) != otherHost) return c;
    rig.clients.pop_back();  // says goodbye
    EXPECT_TRUE(rig.pumpUntil([&] { return rig.loop.hostOf(nick) < 0; }));
  }
  ADD_FAILURE() << "every client landed on the host of " << other;
  return *rig.clients.back();
}

TEST(RoomServerHosts, ClientsOnDifferentHostsMeetByNameAndByRandomMatchInOneOrder) {
  ServerRig rig(manyHostSettings());
  EXPECT_EQ(rig.loop.stats().hosts, 8u);

  WireClient& a = rig.connect("a");
  a.createRoom("across");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  WireClient& b = connectElsewhere(rig, "b", "a");
  b.joinRoom("across");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  EXPECT_EQ(nickNames(b.take(K::kJoined)->joined()), (std::vector<std::string>{"a", b.nickName}));

  WireClient& c = rig.connect("c");
  c.createRoom("random", true, true);
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined); }));
  WireClient& d = connectElsewhere(rig, "d", "c");
  d.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return d.has(K::kJoined) && c.has(K::kPlayerEntered); }));
  EXPECT_EQ(d.take(K::kJoined)->joined().name(), "random");

  // Calls to all, sent from two hosts at once, reach both in one order.
  a.inbox.clear();
  b.inbox.clear();
  constexpr int kEach = 30;
  for (int i = 0; i < kEach; ++i) {
    a.call("RPC_Test", wire::TARGET_ALL, i, "a");
    b.call("RPC_Test", wire::TARGET_ALL, i, "b");
    rig.pumpAll(0);
  }
  ASSERT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 2 * kEach && b.calls().size() == 2 * kEach; }));
  auto order = [](const WireClient& w) {
    std::vector<std::string> out;
    for (const auto& call : w.calls()) out.push_back(call.args(1).string_value() + std::to_string(call.args(0).int_value()));
    return out;
  };
  EXPECT_EQ(order(a), order(b));
  EXPECT_EQ(rig.loop.stats().clients, 4u);
}

TEST(RoomServerHosts, ADeadPeerAloneOnAQuietHostLeavesItsRoomWithinSixSeconds) {
  ServerRig rig(manyHostSettings());
  WireClient& a = rig.connect("a");
  a.createRoom("quiet");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  WireClient& b = connectElsewhere(rig, "b", "a");
  b.joinRoom("quiet");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  // Nothing reaches a's host any more: only its timer finds the silence.
  const auto start = std::chrono::steady_clock::now();
  a.vanish();
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kPlayerLeft); }, 8));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 6.0);
  EXPECT_EQ(b.take(K::kPlayerLeft)->player_left().player().nick_name(), "a");
  EXPECT_EQ(rig.loop.stats().clients, 1u);
}

TEST(RoomServerHosts, AClientOverTheLoopsLimitIsToldTheServerIsFull) {
  server::ServerSettings settings = manyHostSettings();
  settings.maxClients = 2;
  settings.peersPerHost = 1;  // two hosts, each with spare slots
  ServerRig rig(settings);
  EXPECT_EQ(rig.loop.stats().hosts, 2u);
  rig.connect("a");
  rig.connect("b");
  rig.clients.push_back(std::make_unique<WireClient>(rig.loop.port(), "c"));
  WireClient& c = *rig.clients.back();
  ASSERT_TRUE(rig.pumpUntil([&] { return c.disconnected(); }));
  auto n = c.take(K::kNotice);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->notice().code(), server::kServerFull);
  EXPECT_EQ(n->notice().message(), "The server is full (2 players); try again later");
  EXPECT_TRUE(n->notice().disconnecting());
  EXPECT_FALSE(c.has(K::kWelcome));
  EXPECT_EQ(rig.loop.stats().clients, 2u);
}

// A second server (or a second copy of the game) finds a port taken,
// however many hosts either side spreads over.
TEST(RoomServerHosts, APortHeldBySharedHostsIsTakenForAnyOtherLoop) {
  struct Case {
    std::size_t firstHosts, secondHosts;
  };
  for (const Case& k : {Case{8, 8}, Case{8, 1}, Case{1, 8}}) {
    SCOPED_TRACE(::testing::Message() << k.firstHosts << " then " << k.secondHosts << " host(s)");
    auto settingsFor = [](std::size_t hosts) {
      server::ServerSettings s = ServerRig::testSettings();
      s.peersPerHost = 8;
      s.maxClients = 8 * hosts;
      return s;
    };
    server::RoomLoop first(settingsFor(k.firstHosts));
    ASSERT_TRUE(first.listen(0, "127.0.0.1"));
    EXPECT_EQ(first.stats().hosts, k.firstHosts);
    server::RoomLoop second(settingsFor(k.secondHosts));
    EXPECT_FALSE(second.listen(first.port(), "127.0.0.1"));
    EXPECT_FALSE(second.listening());
  }
}

}  // namespace
}  // namespace s3d::testing
