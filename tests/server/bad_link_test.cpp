// A bad link between one client and the server: the relay of the tests
// (support/UdpRelay.h) drops 5% of the packets each way, delays them 100 ms
// with jitter (which reorders them), and can cut the link for good.
#include "support/UdpRelay.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <chrono>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using Clock = std::chrono::steady_clock;

TEST(BadLink, CallsArriveCompleteAndInOrderAndACutClientIsGoneWithinSixSeconds) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxCallsPerSecond = 1000;
  ServerRig rig(settings);
  UdpRelay relay(rig.loop.port(), 11);
  ASSERT_TRUE(relay.ok()) << relay.error();
  rig.alsoPump = [&] { relay.pump(); };

  WireClient& near = rig.connect("near");
  WireClient& far = rig.connect("far", "0.0.1", relay.port());
  ASSERT_TRUE(far.welcomed());
  near.createRoom("link");
  ASSERT_TRUE(rig.pumpUntil([&] { return near.has(K::kJoined); }));
  far.joinRoom("link");
  ASSERT_TRUE(rig.pumpUntil([&] { return far.has(K::kJoined) && near.has(K::kPlayerEntered); }));
  near.inbox.clear();
  far.inbox.clear();

  constexpr int kEach = 100;
  for (int i = 0; i < kEach; ++i) {
    near.call("RPC_Move", wire::TARGET_ALL, i, "near");
    far.call("RPC_Move", wire::TARGET_ALL, i, "far");
    rig.pumpUntil([] { return false; }, 0.005);
  }
  ASSERT_TRUE(rig.pumpUntil([&] { return near.calls().size() == 2 * kEach && far.calls().size() == 2 * kEach; }, 20));
  const auto a = near.calls();
  const auto b = far.calls();
  int nextNear = 0, nextFar = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].SerializeAsString(), b[i].SerializeAsString()) << "the two sides differ at " << i;
    int& next = a[i].args(1).string_value() == "near" ? nextNear : nextFar;
    EXPECT_EQ(a[i].args(0).int_value(), next++);
  }
  EXPECT_EQ(nextNear, kEach);
  EXPECT_EQ(nextFar, kEach);
  // The link really was bad.
  EXPECT_GT(relay.dropped(), 0);
  EXPECT_GT(relay.reordered(), 0);

  relay.cut();
  const auto cutAt = Clock::now();
  ASSERT_TRUE(rig.pumpUntil([&] { return near.has(K::kPlayerLeft); }, 8));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - cutAt).count(), 6.0);
  EXPECT_EQ(near.take(K::kPlayerLeft)->player_left().player().nick_name(), "far");
  EXPECT_EQ(rig.loop.stats().clients, 1u);
}

}  // namespace
}  // namespace s3d::testing
