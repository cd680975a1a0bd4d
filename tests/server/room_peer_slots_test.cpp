// A host's sweeps reach only just past its highest peer slot in use, and
// the reach follows the slots as they fill and empty: a burst of
// handshakes after the reach was brought down is seated whole, and a client
// left alone in a high slot after the lower ones emptied is still served,
// and still dropped when it falls silent.
#include "support/WireClient.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

// One host: its slots are taken in order, from the first.
server::ServerSettings oneHost() {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxClients = 40;
  settings.peersPerHost = 40;
  return settings;
}

// Long enough for the check that brings the reach down to visit the host.
constexpr double kPastAFit = 0.4;

TEST(RoomPeerSlots, HandshakesPastTheHighestSlotInUseAreAllSeated) {
  for (const int burst : {1, 3, 20}) {
    SCOPED_TRACE(::testing::Message() << burst << " at once");
    ServerRig rig(oneHost());
    rig.connect("first");
    rig.settle(kPastAFit);
    std::vector<WireClient*> burstClients;
    for (int i = 0; i < burst; ++i) {
      rig.clients.push_back(std::make_unique<WireClient>(rig.loop.port(), fmt::format("burst{}", i)));
      burstClients.push_back(rig.clients.back().get());
    }
    ASSERT_TRUE(rig.pumpUntil(
        [&] { return std::all_of(burstClients.begin(), burstClients.end(), [](WireClient* c) { return c->welcomed(); }); },
        5));
    EXPECT_EQ(rig.loop.stats().clients, static_cast<std::size_t>(burst) + 1);
  }
}

TEST(RoomPeerSlots, AClientAloneInAHighSlotIsServedAndDroppedWhenSilent) {
  server::ServerSettings settings = oneHost();
  settings.silentPeerLimitMs = 1000;
  // The transport's own time-out stays far off, so only the limit acts.
  settings.peerTimeoutMinimumMs = 20000;
  settings.peerTimeoutMaximumMs = 30000;
  ServerRig rig(settings);
  for (int i = 0; i < 5; ++i) rig.connect(fmt::format("low{}", i));
  WireClient& high = rig.connect("high");
  // The lower slots empty and the reach comes down to the high one.
  rig.clients.erase(rig.clients.begin(), rig.clients.begin() + 5);
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.loop.stats().clients == 1; }));
  rig.settle(kPastAFit);

  WireClient& low = rig.connect("low");  // in the first slot again
  high.createRoom("high");
  ASSERT_TRUE(rig.pumpUntil([&] { return high.has(K::kJoined); }));
  low.joinRoom("high");
  ASSERT_TRUE(rig.pumpUntil([&] { return low.has(K::kJoined) && high.has(K::kPlayerEntered); }));
  high.call("RPC_Hello", wire::TARGET_OTHERS, 7);
  ASSERT_TRUE(rig.pumpUntil([&] { return !low.calls().empty(); }));
  low.call("RPC_Back", wire::TARGET_OTHERS, 8);
  ASSERT_TRUE(rig.pumpUntil([&] { return !high.calls().empty(); }));

  // Then the high one stops answering: it is dropped at the limit, though
  // the transport would wait far longer.
  for (auto& c : rig.clients) {
    if (c.get() == &high) c->vanish();
  }
  rig.settle(kPastAFit);
  EXPECT_EQ(rig.loop.stats().clients, 2u) << "dropped before its silence reached the limit";
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.loop.stats().clients == 1; }, 3));
}

}  // namespace
}  // namespace s3d::testing
