// Refusals a hostile or careless client meets, whatever the transport's own
// limits: a full loop or host, a message over the limit (fragmented or
// not), a remote call to a target nobody knows, room names counted in
// characters, and a burst of handshakes never completed.
#include "support/WireClient.h"

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(RoomRefusals, RoomNamesCountCharactersNotBytes) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  // One- to four-byte characters in UTF-8.
  for (const std::string piece : {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    SCOPED_TRACE(::testing::Message() << piece.size() << "-byte characters");
    a.createRoom(repeat(piece, 64));
    ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined) || a.has(K::kRefused); }));
    ASSERT_TRUE(a.take(K::kJoined)) << "64 characters are a good name";
    a.leave();
    ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kLeftRoom); }));
    a.inbox.clear();
    for (const bool create : {true, false}) {
      if (create) {
        a.createRoom(repeat(piece, 65));
      } else {
        a.joinRoom(repeat(piece, 65));
      }
      ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kRefused) || a.has(K::kJoined); }));
      auto r = a.take(K::kRefused);
      ASSERT_TRUE(r) << "65 characters are one too many";
      EXPECT_EQ(r->refused().code(), server::kBadName);
      EXPECT_EQ(r->refused().message(), "A room name has 1 to 64 characters");
    }
  }
}

// Every client over the limit hears why, on one host or on many.
TEST(RoomRefusals, EveryClientOverTheLimitIsToldTheServerIsFull) {
  struct Case {
    std::size_t maxClients, peersPerHost;
  };
  // The last is the game's embedded server: one host of 256.
  for (const Case& k : {Case{3, 40}, Case{3, 1}, Case{40, 40}, Case{256, 256}}) {
    SCOPED_TRACE(::testing::Message() << k.maxClients << " clients, " << k.peersPerHost << " per host");
    server::ServerSettings settings = ServerRig::testSettings();
    settings.maxClients = k.maxClients;
    settings.peersPerHost = k.peersPerHost;
    ServerRig rig(settings);
    for (std::size_t i = 0; i < k.maxClients; ++i) {
      rig.clients.push_back(std::make_unique<WireClient>(rig.loop.port(), fmt::format("in{}", i)));
    }
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.loop.stats().clients == k.maxClients; }, 10));
    std::vector<WireClient*> late;
    for (int i = 0; i < 12; ++i) {
      rig.clients.push_back(std::make_unique<WireClient>(rig.loop.port(), fmt::format("late{}", i)));
      late.push_back(rig.clients.back().get());
    }
    ASSERT_TRUE(rig.pumpUntil(
        [&] { return std::all_of(late.begin(), late.end(), [](WireClient* c) { return c->disconnected(); }); }, 10));
    for (WireClient* c : late) {
      auto n = c->take(K::kNotice);
      ASSERT_TRUE(n) << c->nickName << " heard nothing";
      EXPECT_EQ(n->notice().code(), server::kServerFull);
      EXPECT_TRUE(n->notice().disconnecting());
      EXPECT_FALSE(c->has(K::kWelcome));
    }
    EXPECT_EQ(rig.loop.stats().clients, k.maxClients);
  }
}


TEST(RoomRefusals, AMessageOverTheLimitIsRefusedAndTheConnectionGoesOn) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  a.createRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  a.inbox.clear();
  // Far over what the transport reassembles on its own (64 KiB), and just
  // over the server's limit (a few fragments).
  for (std::size_t size : {std::size_t{200 * 1024}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    a.call("RPC_Big", wire::TARGET_OTHERS, 1, std::string(size, 'x'));
    a.call("RPC_After", wire::TARGET_OTHERS, 2);
    ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice) && b.calls().size() == 1; }, 10));
    auto n = a.take(K::kNotice)->notice();
    EXPECT_EQ(n.code(), server::kTooLarge);
    EXPECT_FALSE(n.disconnecting());
    EXPECT_THAT(n.message(), ::testing::HasSubstr("bytes refused: the limit is 4096"));
    EXPECT_THAT(n.message(), ::testing::HasSubstr(fmt::format("Message of {}", size / 1000)));
    EXPECT_EQ(b.calls()[0].method(), "RPC_After");
    b.inbox.clear();
  }
  EXPECT_FALSE(a.disconnected());
  EXPECT_EQ(rig.loop.stats().malformedPackets, 0u);
}

TEST(RoomRefusals, ACallToAnUnknownTargetIsRefused) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  a.createRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  a.inbox.clear();
  b.inbox.clear();
  a.call("RPC_Where", static_cast<wire::Target>(7));
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice); }));
  rig.settle(0.05);
  auto n = a.take(K::kNotice)->notice();
  EXPECT_EQ(n.code(), server::kBadCall);
  EXPECT_EQ(n.message(), "Remote call \"RPC_Where\" dropped: unknown target 7");
  EXPECT_TRUE(b.calls().empty());
  EXPECT_TRUE(a.calls().empty());
}

// A sender that starts handshakes and never finishes them holds a few
// slots for a short while: new players still get in.
TEST(RoomRefusals, NewPlayersJoinDuringABurstOfHandshakesNeverCompleted) {
  server::ServerSettings settings = ServerRig::testSettings();
  // One host of a few more slots than clients: the burst alone would fill
  // it, were a sender's share not limited.
  settings.maxClients = 24;
  settings.maxPeersPerAddress = 8;
  ServerRig rig(settings);
  ENetAddress from{};
  enet_address_set_host_ip(&from, "127.0.0.2");
  ENetHost* flood = enet_host_create(&from, 40, 1, 0, 0);
  ASSERT_NE(flood, nullptr) << "cannot send from 127.0.0.2";
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = rig.loop.port();
  for (int i = 0; i < 40; ++i) enet_host_connect(flood, &to, 1, 0);
  enet_host_flush(flood);  // and never again: no handshake completes
  rig.settle(0.2);

  for (int i = 0; i < 8; ++i) rig.connect(fmt::format("player{}", i));
  EXPECT_EQ(rig.loop.stats().clients, 8u);
  // The half-open slots are freed soon, not at the transport's 30 s.
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.loop.stats().halfOpenDropped >= 8; }, 4));
  enet_host_destroy(flood);
}

}  // namespace
}  // namespace s3d::testing
