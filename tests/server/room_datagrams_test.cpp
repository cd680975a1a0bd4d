// What the loop's batched datagrams must keep: every reliable message is
// acknowledged in the pump that read it, with or without a reply; the
// acknowledgement rides with the copy back to its sender; a burst keeps
// each sender's order; a member gone without a word stops nobody else.
// On loopback a datagram is queued at its receiver before its send
// returns, so one pump of the loop after a client's send has read it.
#include <gtest/gtest.h>

#include "support/WireClient.h"

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

ServerRig::Pair settledPair(ServerRig& rig) {
  auto [a, b] = rig.pairInRoom();
  // Nothing left in flight either way.
  EXPECT_TRUE(rig.pumpUntil([&] { return a.allAcknowledged() && b.allAcknowledged(); }));
  rig.settle(0.05);
  a.inbox.clear();
  b.inbox.clear();
  return {a, b};
}

TEST(RoomDatagrams, AMessageWithoutAReplyIsAcknowledgedInThePumpThatReadIt) {
  ServerRig rig;
  auto [a, b] = settledPair(rig);
  a.setPlayer("a2", "0.0.1");
  a.pump(0);  // sends it
  ASSERT_FALSE(a.allAcknowledged());
  const std::uint32_t before = a.datagramsReceived();
  rig.loop.pump(rig.now, 1000);
  a.pump(0);
  EXPECT_TRUE(a.allAcknowledged());
  EXPECT_EQ(a.datagramsReceived(), before + 1);
  EXPECT_TRUE(a.inbox.empty());
}

TEST(RoomDatagrams, TheAcknowledgementOfACallRidesWithItsCopyBackToTheSender) {
  ServerRig rig;
  auto [a, b] = settledPair(rig);
  const std::uint32_t beforeA = a.datagramsReceived();
  const std::uint32_t beforeB = b.datagramsReceived();
  a.call("RPC_Test", wire::TARGET_ALL, 1, "a");
  a.pump(0);
  rig.loop.pump(rig.now, 1000);
  a.pump(0);
  b.pump(0);
  ASSERT_EQ(a.calls().size(), 1u);
  ASSERT_EQ(b.calls().size(), 1u);
  EXPECT_TRUE(a.allAcknowledged());
  EXPECT_EQ(a.datagramsReceived(), beforeA + 1) << "the acknowledgement and the copy came apart";
  EXPECT_EQ(b.datagramsReceived(), beforeB + 1);
}

TEST(RoomDatagrams, ABurstOfDatagramsKeepsEachSendersOrder) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxCallsPerSecond = 1000;
  ServerRig rig(settings);
  auto [a, b] = settledPair(rig);
  // One datagram per call, all waiting before the loop reads any: more
  // than one batch of reads.
  constexpr int kEach = 80;
  for (int i = 0; i < kEach; ++i) {
    a.call("RPC_Burst", wire::TARGET_ALL, i, "a");
    a.pump(0);
    b.call("RPC_Burst", wire::TARGET_ALL, i, "b");
    b.pump(0);
  }
  ASSERT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 2 * kEach && b.calls().size() == 2 * kEach; }));
  const auto seenByA = a.calls();
  const auto seenByB = b.calls();
  int next[2] = {0, 0};
  for (std::size_t i = 0; i < seenByA.size(); ++i) {
    EXPECT_EQ(seenByA[i].SerializeAsString(), seenByB[i].SerializeAsString()) << "at " << i;
    const int sender = seenByA[i].args(1).string_value() == "a" ? 0 : 1;
    EXPECT_EQ(seenByA[i].args(0).int_value(), next[sender]++) << "at " << i;
  }
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
}

TEST(RoomDatagrams, CopiesToAMemberWhoVanishedStopNobodyElse) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  WireClient& c = rig.connect("c");
  WireClient& d = rig.connect("d");
  a.createRoom("one");
  c.createRoom("two");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined) && c.has(K::kJoined); }));
  b.joinRoom("one");
  d.joinRoom("two");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && d.has(K::kJoined); }));
  b.vanish();
  for (int i = 0; i < 5; ++i) {
    a.call("RPC_Alone", wire::TARGET_ALL, i, "a");
    c.call("RPC_Pair", wire::TARGET_ALL, i, "c");
    rig.pumpAll(1);
  }
  ASSERT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 5 && c.calls().size() == 5 && d.calls().size() == 5; }));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a.calls()[static_cast<std::size_t>(i)].args(0).int_value(), i);
    EXPECT_EQ(d.calls()[static_cast<std::size_t>(i)].args(0).int_value(), i);
  }
}

}  // namespace
}  // namespace s3d::testing
