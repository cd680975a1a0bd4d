// The room server's rules at their boundaries: versions that sort before or
// after an open room's never meet it, a message of exactly the largest size
// is served, and a peer is dropped once it has been silent for the limit,
// not before.
#include "support/WireClient.h"

#include "engine/log/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

// A random match looks for an open room of the player's own version; the
// rooms are kept in version order, so a version on either side of the
// room's must be refused, and only the same version is matched.
TEST(RoomServerLimits, ARandomMatchNeverJoinsARoomOfAnotherVersion) {
  struct Case {
    const char* joiner;
    bool joins;
  };
  for (const Case& c : {Case{"0.0.1", false}, Case{"0.0.3", false}, Case{"", false}, Case{"0.0.2", true}}) {
    SCOPED_TRACE(c.joiner);
    ServerRig rig;
    WireClient& owner = rig.connect("owner", "0.0.2");
    owner.createRoom("open");
    ASSERT_TRUE(rig.pumpUntil([&] { return owner.has(K::kJoined); }));
    WireClient& joiner = rig.connect("joiner", c.joiner);
    joiner.joinRandom();
    ASSERT_TRUE(rig.pumpUntil([&] { return joiner.has(K::kJoined) || joiner.has(K::kRefused); }));
    EXPECT_EQ(joiner.has(K::kJoined), c.joins);
    if (!c.joins) {
      EXPECT_EQ(joiner.take(K::kRefused)->refused().code(), server::kNoOpenRoom);
    }
  }
}

// A call of exactly `bytes` bytes on the wire.
wire::ClientMessage callOfSize(std::size_t bytes) {
  for (std::size_t text = 0; text < bytes; ++text) {
    wire::ClientMessage m;
    auto* r = m.mutable_rpc();
    r->set_view_id(7);
    r->set_method("RPC_Sized");
    r->set_target(wire::TARGET_OTHERS);
    r->add_args()->set_string_value(std::string(text, 's'));
    if (m.ByteSizeLong() == bytes) return m;
  }
  ADD_FAILURE() << "no call is exactly " << bytes << " bytes long";
  return {};
}

TEST(RoomServerLimits, AMessageOfExactlyTheLimitIsServedAndOneByteMoreIsRefused) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxMessageBytes = 300;
  ServerRig rig(settings);
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  a.createRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("pair");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  a.inbox.clear();
  b.inbox.clear();

  a.send(callOfSize(300));
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 1; }));
  EXPECT_FALSE(a.has(K::kNotice));

  a.send(callOfSize(301));
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice); }));
  EXPECT_EQ(a.take(K::kNotice)->notice().code(), server::kTooLarge);
  rig.settle(0.05);
  EXPECT_EQ(b.calls().size(), 1u);
}

// The limit the documentation gives, which the shorter one below stands in for.
TEST(RoomServerLimits, ThePeersSilenceLimitIsFourSeconds) {
  EXPECT_EQ(server::ServerSettings{}.silentPeerLimitMs, 4000u);
}

// A client the test pumps by hand: while it is not pumped it sends nothing
// (no pings, no acknowledgements), as a device whose link has stalled.
TEST(RoomServerLimits, APeerSilentJustUnderTheLimitStaysAndOneJustPastItIsDropped) {
  constexpr std::uint32_t kLimitMs = 1000;
  server::ServerSettings settings = ServerRig::testSettings();
  settings.silentPeerLimitMs = kLimitMs;
  // The transport's own time-out stays far off, so only the limit acts.
  settings.peerTimeoutMinimumMs = 20000;
  settings.peerTimeoutMaximumMs = 30000;
  ServerRig rig(settings);
  WireClient quiet(rig.loop.port(), "quiet");
  const auto pumpBoth = [&](double seconds, bool quietToo) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      rig.pumpAll(1);
      if (quietToo) quiet.pump(0);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  while (!quiet.welcomed() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) pumpBoth(0.01, true);
  ASSERT_TRUE(quiet.welcomed());
  pumpBoth(0.3, true);
  ASSERT_EQ(rig.loop.stats().clients, 1u);

  // Each silence starts with a message, so the server heard it just then.
  const auto speak = [&] {
    wire::ClientMessage count;
    count.mutable_get_count();
    quiet.send(count);
    quiet.pump(0);
  };
  log::LogCapture capture;
  speak();
  pumpBoth(0.6, false);  // silent for a little under the limit
  speak();               // then heard again
  pumpBoth(0.3, true);
  EXPECT_EQ(rig.loop.stats().clients, 1u) << "dropped before its silence reached the limit";
  EXPECT_FALSE(capture.contains("dropped"));

  speak();
  pumpBoth(1.5, false);  // now silent past it
  EXPECT_EQ(rig.loop.stats().clients, 0u);
  std::smatch m;
  std::string line;
  for (const auto& l : capture.lines()) {
    if (l.text.find("silent for") != std::string::npos) line = l.text;
  }
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(silent for (\d+) ms; dropped)"))) << line;
  const int silentMs = std::stoi(m[1]);
  EXPECT_GE(silentMs, static_cast<int>(kLimitMs));
  EXPECT_LT(silentMs, static_cast<int>(kLimitMs) + 400) << "dropped well after the limit";
}

}  // namespace
}  // namespace s3d::testing
