// The metrics endpoint: the loop's counters in Prometheus' text format,
// read over HTTP as Prometheus would.
#include "server/src/ServerMetrics.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;

// Sends one GET and returns the raw reply, status line and headers included. When the connection
// or the send fails it returns an empty string, which sample() then turns into -1, so the
// expectations on the text fail. The caller blocks here, so the reply has to come without the test
// pumping anything.
std::string httpGet(std::uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string body;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      // Reads until recv gives 0, the server's close, or a negative value for an error. An
      // HTTP/1.0 request that asks for no keep-alive lets the close mark the end of the reply, so
      // no length is parsed.
      for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) body.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return body;
}

// The value of the first sample whose line starts with `name` and holds
// every one of `parts`; -1 when there is none.
double sample(const std::string& text, const std::string& name, const std::vector<std::string>& parts) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name, 0) != 0) continue;
    bool all = true;
    for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
    // The value is what follows the last space: a line ending in "} 3" gives 3.
    if (all) return std::stod(line.substr(line.rfind(' ') + 1));
  }
  return -1;
}

TEST(ServerMetrics, TheLoopsCountersAreServedInPrometheusTextFormat) {
  ServerRig rig;
  WireClient& a = rig.connect("a");
  // No room is open yet, so this is the one refusal counted below, and the room made next gives
  // the one join.
  a.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kRefused); }));
  a.createRoom("den");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  rig.settle(1.2);  // the loop publishes its counters once a second

  server::ServerMetrics metrics({&rig.loop});
  ASSERT_TRUE(metrics.listen("127.0.0.1", 0));
  ASSERT_NE(metrics.port(), 0);
  const std::string text = httpGet(metrics.port(), "/metrics");
  const std::string loop = "loop=\"" + rig.loop.address() + "\"";
  EXPECT_EQ(sample(text, "snakes3d_connected_players", {loop}), 1) << text;
  EXPECT_EQ(sample(text, "snakes3d_rooms", {loop}), 1);
  EXPECT_EQ(sample(text, "snakes3d_joins_total", {loop}), 1);
  EXPECT_EQ(sample(text, "snakes3d_refusals_total", {loop, "code=\"1\""}), 1);
  // Zero and not -1: a code nobody was refused with still has its own line.
  EXPECT_EQ(sample(text, "snakes3d_refusals_total", {loop, "code=\"16\""}), 0);
  EXPECT_GE(sample(text, "snakes3d_messages_relayed_total", {loop}), 0);
  EXPECT_GE(sample(text, "snakes3d_round_trip_seconds_bucket", {loop, "le=\"+Inf\""}), 0);
  EXPECT_NE(text.find("# TYPE snakes3d_round_trip_seconds histogram"), std::string::npos);
}

}  // namespace
}  // namespace s3d::testing
