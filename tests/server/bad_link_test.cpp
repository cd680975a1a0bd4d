// A bad link between one client and the server: a UDP relay of our own that
// drops 5% of the packets each way, delays them 100 ms with jitter (which
// reorders them), and can cut the link for good.
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using Clock = std::chrono::steady_clock;

class UdpRelay {
 public:
  explicit UdpRelay(std::uint16_t serverPort, std::uint32_t seed) : random_(seed) {
    front_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    back_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in local = loopback(0);
    EXPECT_EQ(bind(front_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t size = sizeof local;
    getsockname(front_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    sockaddr_in server = loopback(serverPort);
    EXPECT_EQ(connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
  }
  ~UdpRelay() {
    close(front_);
    close(back_);
  }

  std::uint16_t port() const { return port_; }
  void cut() { cut_ = true; }
  int dropped() const { return dropped_; }
  int reordered() const { return reordered_; }

  void pump() {
    const auto now = Clock::now();
    char buffer[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n = recvfrom(front_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) break;
      client_ = from;
      haveClient_ = true;
      queue(now, true, std::string(buffer, static_cast<std::size_t>(n)));
    }
    for (;;) {
      ssize_t n = recv(back_, buffer, sizeof buffer, 0);
      if (n < 0) break;
      queue(now, false, std::string(buffer, static_cast<std::size_t>(n)));
    }
    while (!pending_.empty() && pending_.begin()->first <= now) {
      Packet p = std::move(pending_.begin()->second);
      pending_.erase(pending_.begin());
      std::uint64_t& last = p.toServer ? lastUp_ : lastDown_;
      if (p.seq < last) ++reordered_;
      last = std::max(last, p.seq);
      if (p.toServer) {
        send(back_, p.bytes.data(), p.bytes.size(), 0);
      } else if (haveClient_) {
        sendto(front_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
      }
    }
  }

 private:
  struct Packet {
    bool toServer;
    std::uint64_t seq;
    std::string bytes;
  };

  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  void queue(Clock::time_point now, bool toServer, std::string bytes) {
    if (cut_) return;
    if (std::uniform_real_distribution<double>(0, 1)(random_) < 0.05) {
      ++dropped_;
      return;
    }
    const double delay = 0.1 + std::uniform_real_distribution<double>(-0.04, 0.04)(random_);
    const auto at = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    pending_.emplace(at, Packet{toServer, ++seq_, std::move(bytes)});
  }

  int front_ = -1;
  int back_ = -1;
  std::uint16_t port_ = 0;
  sockaddr_in client_{};
  bool haveClient_ = false;
  bool cut_ = false;
  std::mt19937 random_;
  std::multimap<Clock::time_point, Packet> pending_;
  std::uint64_t seq_ = 0, lastUp_ = 0, lastDown_ = 0;
  int dropped_ = 0, reordered_ = 0;
};

TEST(BadLink, CallsArriveCompleteAndInOrderAndACutClientIsGoneWithinSixSeconds) {
  server::ServerSettings settings = ServerRig::testSettings();
  settings.maxCallsPerSecond = 1000;
  ServerRig rig(settings);
  UdpRelay relay(rig.loop.port(), 11);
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
