// A bad link between one client and a UDP server, for tests: the client
// sends to the relay's port, the relay passes each datagram on after a
// delay with jitter (so some overtake others), drops a share of them each
// way, and can cut the link (and restore it). Single-threaded: the owner calls
// pump() often (or wait() then pump() in a loop of its own). One client per
// relay: replies go to whoever last sent to the front port. A client that
// sends from a new address (a program started again) reaches the server
// from a new address too, as a new device would: nothing meant for the old
// one reaches it.
//
// Used by the server's bad-link test inside its process and by the
// udp_relay program that sits between a game process and the server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace s3d::testing {

struct UdpRelaySettings {
  std::string serverHost = "127.0.0.1";
  std::uint16_t serverPort = 0;
  std::uint16_t listenPort = 0;  // 0: any free port on loopback
  double dropShare = 0.05;       // of the datagrams, each way
  double delaySeconds = 0.100;
  double jitterSeconds = 0.040;  // the delay is drawn from delay ± jitter
  std::uint32_t seed = 1;
};

class UdpRelay {
 public:
  using Clock = std::chrono::steady_clock;

  explicit UdpRelay(const UdpRelaySettings& settings) : settings_(settings), random_(settings.seed) {
    front_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    back_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (front_ < 0 || back_ < 0) {
      fail("cannot open a UDP socket");
      return;
    }
    sockaddr_in local = loopback(settings.listenPort);
    if (bind(front_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      fail("cannot listen on 127.0.0.1:" + std::to_string(settings.listenPort));
      return;
    }
    socklen_t size = sizeof local;
    getsockname(front_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(settings.serverPort);
    if (inet_pton(AF_INET, settings.serverHost.c_str(), &server.sin_addr) != 1) {
      fail("the server host \"" + settings.serverHost + "\" is not an IPv4 address");
      return;
    }
    server_ = server;
    if (connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      fail("cannot address the server");
      return;
    }
  }
  // Kept for the in-process test: a relay to a server on loopback.
  UdpRelay(std::uint16_t serverPort, std::uint32_t seed) : UdpRelay(withPort(serverPort, seed)) {}
  ~UdpRelay() {
    if (front_ >= 0) close(front_);
    if (back_ >= 0) close(back_);
  }
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }

  // From now on nothing passes either way, not even what is on its way.
  void cut() {
    cut_ = true;
    pending_.clear();
  }
  // The link passes datagrams again (what was sent while cut is lost).
  void restore() { cut_ = false; }
  bool isCut() const { return cut_; }
  int passed() const { return passed_; }
  int dropped() const { return dropped_; }
  int reordered() const { return reordered_; }

  // Blocks until a datagram arrives or the next delayed one is due, at most
  // maxSeconds.
  void wait(double maxSeconds) const {
    double seconds = maxSeconds;
    if (!pending_.empty()) {
      seconds = std::min(seconds, std::chrono::duration<double>(pending_.begin()->first - Clock::now()).count());
    }
    const int ms = std::max(0, static_cast<int>(seconds * 1000.0));
    pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
    poll(fds, 2, ms);
  }

  void pump() {
    const auto now = Clock::now();
    char buffer[4096];
    for (;;) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n = recvfrom(front_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) break;
      if (haveClient_ && (from.sin_port != client_.sin_port || from.sin_addr.s_addr != client_.sin_addr.s_addr)) {
        newServerSide();
      }
      client_ = from;
      haveClient_ = true;
      queue(now, true, std::string(buffer, static_cast<std::size_t>(n)));
    }
    for (;;) {
      ssize_t n = recv(back_, buffer, sizeof buffer, 0);
      // A refused send (nothing at the server's port yet) shows here as an
      // error; it is not the end of the relay.
      if (n < 0 && errno == ECONNREFUSED) continue;
      if (n < 0) break;
      queue(now, false, std::string(buffer, static_cast<std::size_t>(n)));
    }
    while (!pending_.empty() && pending_.begin()->first <= now) {
      Packet p = std::move(pending_.begin()->second);
      pending_.erase(pending_.begin());
      std::uint64_t& last = p.toServer ? lastUp_ : lastDown_;
      if (p.seq < last) ++reordered_;
      last = std::max(last, p.seq);
      ++passed_;
      if (p.toServer) {
        send(back_, p.bytes.data(), p.bytes.size(), 0);
      } else if (haveClient_) {
        sendto(front_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
      }
    }
  }

 private:
  // A fresh socket toward the server; what was on its way is lost.
  void newServerSide() {
    pending_.clear();
    const int fresh = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fresh < 0 || connect(fresh, reinterpret_cast<sockaddr*>(&server_), sizeof server_) != 0) {
      if (fresh >= 0) close(fresh);
      return;
    }
    close(back_);
    back_ = fresh;
  }

  struct Packet {
    bool toServer;
    std::uint64_t seq;
    std::string bytes;
  };

  static UdpRelaySettings withPort(std::uint16_t serverPort, std::uint32_t seed) {
    UdpRelaySettings s;
    s.serverPort = serverPort;
    s.seed = seed;
    return s;
  }

  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  void fail(std::string why) {
    error_ = std::move(why) + ": " + std::strerror(errno);
  }

  void queue(Clock::time_point now, bool toServer, std::string bytes) {
    if (cut_) return;
    if (std::uniform_real_distribution<double>(0, 1)(random_) < settings_.dropShare) {
      ++dropped_;
      return;
    }
    const double delay = std::max(0.0, settings_.delaySeconds + std::uniform_real_distribution<double>(
                                                                    -settings_.jitterSeconds, settings_.jitterSeconds)(random_));
    const auto at = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    pending_.emplace(at, Packet{toServer, ++seq_, std::move(bytes)});
  }

  UdpRelaySettings settings_;
  int front_ = -1;
  int back_ = -1;
  std::uint16_t port_ = 0;
  std::string error_;
  sockaddr_in client_{};
  bool haveClient_ = false;
  bool cut_ = false;
  sockaddr_in server_{};
  std::mt19937 random_;
  std::multimap<Clock::time_point, Packet> pending_;
  std::uint64_t seq_ = 0, lastUp_ = 0, lastDown_ = 0;
  int passed_ = 0, dropped_ = 0, reordered_ = 0;
};

}  // namespace s3d::testing
