// The tests' bad link as a program of its own, to sit between a game
// process and the room server:
//   udp_relay --listen PORT|0 --server HOST:PORT [--drop SHARE] [--delay-ms MS]
//             [--jitter-ms MS] [--seed N] [--seconds S]
// SIGUSR1 cuts the link (the process stays, passing nothing), SIGUSR2
// restores it;
// SIGTERM or SIGINT, or --seconds of wall time, ends it. On its way out it
// prints what it passed, dropped and reordered. With --listen 0 it takes
// any free port on loopback; its first line names the port.
#include "support/UdpRelay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile std::sig_atomic_t cutAsked = 0;
volatile std::sig_atomic_t restoreAsked = 0;
volatile std::sig_atomic_t stopAsked = 0;

void onCut(int) { cutAsked = 1; }
void onRestore(int) { restoreAsked = 1; }
void onStop(int) { stopAsked = 1; }

bool number(const char* text, double low, double high, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out >= low && out <= high;
}

int usage(const std::string& why) {
  std::fprintf(stderr,
               "udp_relay: %s\nusage: udp_relay --listen PORT --server HOST:PORT [--drop SHARE] [--delay-ms MS] "
               "[--jitter-ms MS] [--seed N] [--seconds S]\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  s3d::testing::UdpRelaySettings settings;
  double seconds = 600;
  bool listenGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage(name + " needs a value");
    const char* value = argv[++i];
    double x = 0;
    if (name == "--listen" && number(value, 0, 65535, x)) {
      settings.listenPort = static_cast<std::uint16_t>(x);
      listenGiven = true;
    } else if (name == "--server") {
      const std::string text = value;
      const auto colon = text.rfind(':');
      if (colon == std::string::npos || !number(text.substr(colon + 1).c_str(), 1, 65535, x)) {
        return usage("--server wants HOST:PORT, not \"" + text + "\"");
      }
      settings.serverHost = text.substr(0, colon);
      settings.serverPort = static_cast<std::uint16_t>(x);
    } else if (name == "--drop" && number(value, 0, 1, x)) {
      settings.dropShare = x;
    } else if (name == "--delay-ms" && number(value, 0, 10000, x)) {
      settings.delaySeconds = x / 1000.0;
    } else if (name == "--jitter-ms" && number(value, 0, 10000, x)) {
      settings.jitterSeconds = x / 1000.0;
    } else if (name == "--seed" && number(value, 0, 4294967295.0, x)) {
      settings.seed = static_cast<std::uint32_t>(x);
    } else if (name == "--seconds" && number(value, 0.1, 86400, x)) {
      seconds = x;
    } else {
      return usage("bad option or value: " + name + " " + value);
    }
  }
  if (!listenGiven || settings.serverPort == 0) return usage("--listen and --server are needed");
  if (settings.jitterSeconds > settings.delaySeconds) return usage("the jitter cannot exceed the delay");

  s3d::testing::UdpRelay relay(settings);
  if (!relay.ok()) {
    std::fprintf(stderr, "udp_relay: %s\n", relay.error().c_str());
    return 1;
  }
  std::signal(SIGUSR1, onCut);
  std::signal(SIGUSR2, onRestore);
  std::signal(SIGTERM, onStop);
  std::signal(SIGINT, onStop);
  std::printf("udp_relay: 127.0.0.1:%u -> %s:%u, drop %.0f%%, delay %.0f ms ± %.0f ms\n", relay.port(),
              settings.serverHost.c_str(), settings.serverPort, settings.dropShare * 100, settings.delaySeconds * 1000,
              settings.jitterSeconds * 1000);
  std::fflush(stdout);

  const auto end = s3d::testing::UdpRelay::Clock::now() +
                   std::chrono::duration_cast<s3d::testing::UdpRelay::Clock::duration>(std::chrono::duration<double>(seconds));
  while (!stopAsked && s3d::testing::UdpRelay::Clock::now() < end) {
    if (cutAsked && !relay.isCut()) {
      cutAsked = 0;
      relay.cut();
      std::printf("udp_relay: the link is cut\n");
      std::fflush(stdout);
    }
    if (restoreAsked) {
      restoreAsked = 0;
      if (relay.isCut()) {
        relay.restore();
        std::printf("udp_relay: the link is restored\n");
        std::fflush(stdout);
      }
    }
    relay.wait(0.05);
    relay.pump();
  }
  std::printf("udp_relay: passed %d, dropped %d, reordered %d%s\n", relay.passed(), relay.dropped(), relay.reordered(),
              relay.isCut() ? ", cut" : "");
  return 0;
}
