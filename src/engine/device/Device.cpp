// Device services on a Linux desktop. Addresses open through xdg-open,
// started with posix_spawnp (no shell ever sees the address); the child is
// reaped by a small detached thread so none is left as a zombie, without
// touching the process's SIGCHLD disposition, which other parts may own.
#include "engine/device/DeviceControl.h"

#include "platform/log/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

// POSIX leaves this declaration to the program; it hands our environment on to the launcher.
extern char** environ;

namespace s3d {
namespace {

// Counted in bytes, and the limit itself still passes. The refusal text in isOpenableUrl repeats
// the number, so change both together.
constexpr std::size_t kMaxUrlLength = 8192;

// The mutex guards the other three fields. An empty opener means xdg-open is started; an empty
// override means the interfaces are looked at.
struct DeviceState {
  std::mutex mutex;
  std::optional<device::UrlOpener> opener;
  std::optional<Reachability> reachabilityOverride;
  std::string applicationIdentifier = "com.orvek.snakes3d";
};

DeviceState& deviceState() {
  static DeviceState* instance = new DeviceState;  // used from static destructors too
  return *instance;
}

// Both flags are atomics outside DeviceState, so they are read and set without its mutex. A quit
// request stays set until clearQuitRequest().
std::atomic<bool> gQuitRequested{false};
std::atomic<bool> gKeepScreenAwake{false};

// An address as it may appear in the log: controls escaped, length capped,
// so a refused address cannot forge log lines.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 200)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // A newline comes out as the four characters \x0a. The cap counts input bytes, so escaped
      // text can be longer than 200.
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  if (text.size() > 200) out += "...";
  return out;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// True means xdg-open was started, not that a browser showed the address; its exit status is not
// looked at.
bool spawnBrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The launcher reads nothing from our terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A clean signal state for the child whatever our threads block or ignore,
  // and its own process group so a Ctrl-C aimed at the game spares the browser.
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so these two are put back to their defaults for the
  // child.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child the leader of a new group numbered by its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The values set above take effect only if their flags are named here.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // argv wants writable char pointers, hence local strings instead of literals; they must live
  // until the spawn call returns.
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    // posix_spawnp returns its error number instead of setting errno, so rc is what gets
    // explained.
    log::error("device: could not start xdg-open for '{}': {}", printable(url), std::strerror(rc));
    return false;
  }

  // Starting a thread can throw when the system has none to give. The launcher is already running
  // by then, so this only warns and the answer stays true.
  try {
    std::thread([pid] {
      int status = 0;
      // A signal can interrupt the wait, which is then retried; any other error ends the loop.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::exception& e) {
    log::warn("device: xdg-open started (pid {}) but not reaped: {}", pid, e.what());
  }
  return true;
}

// Whatever is not AF_INET is read as IPv6, so the caller must have filtered out other families.
// IPv6 loopback counts as link-local here too.
bool isLinkLocal(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return (ip & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
  }
  const auto* ip6 = reinterpret_cast<const sockaddr_in6*>(address);
  return IN6_IS_ADDR_LINKLOCAL(&ip6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&ip6->sin6_addr);
}

}  // namespace

namespace device {

// Checks length, characters, scheme, host and port in that order and stops at the first failure.
// The reason is written only on refusal and may be null.
bool isOpenableUrl(std::string_view url, std::string* reason) {
  auto refuse = [&](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  if (url.size() > kMaxUrlLength) return refuse("longer than 8192 characters");
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return refuse("contains a control character");
    if (c == ' ') return refuse("contains a space");
  }
  std::string_view rest;
  if (startsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else if (startsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else {
    return refuse("not an http:// or https:// address");
  }
  // authority = [userinfo "@"] host [":" port], up to the path, query or fragment.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Cuts at the last @, so "me@host:80" leaves "host:80" and a user name cannot pass for the host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  std::string_view port;
  // An IPv6 host contains colons itself, so its brackets mark where it ends: "[::1]:80" gives host
  // "::1" and port "80".
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return refuse("unclosed [ in the host");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return refuse("text after the host");
      port = after.substr(1);
    }
  } else {
    auto colon = authority.find(':');
    // Without a colon the count is npos, which takes the whole authority.
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (host.empty()) return refuse("no host");
  // An empty port passes, so "host:" is accepted like "host".
  for (char c : port) {
    if (c < '0' || c > '9') return refuse("a port that is not a number");
  }
  return true;
}

void setUrlOpener(UrlOpener opener) {
  DeviceState& s = deviceState();
  std::lock_guard lock(s.mutex);
  // An empty function acts as a reset; stored as it is, it would count as an opener and throw when
  // openUrl called it.
  if (opener) {
    s.opener = std::move(opener);
  } else {
    s.opener.reset();
  }
}

void resetUrlOpener() {
  DeviceState& s = deviceState();
  std::lock_guard lock(s.mutex);
  s.opener.reset();
}

void setReachabilityOverride(std::optional<Reachability> value) {
  DeviceState& s = deviceState();
  std::lock_guard lock(s.mutex);
  s.reachabilityOverride = value;
}

void setApplicationIdentifier(std::string identifier) {
  DeviceState& s = deviceState();
  std::lock_guard lock(s.mutex);
  s.applicationIdentifier = std::move(identifier);
}

void clearQuitRequest() { gQuitRequested.store(false); }

// Answers only ViaLocalAreaNetwork or NotReachable, judged by interface addresses; no packet is
// sent.
Reachability probeReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    log::warn("device: cannot list network interfaces: {}", std::strerror(errno));
    return Reachability::NotReachable;
  }
  Reachability result = Reachability::NotReachable;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // getifaddrs may list an interface without an address, and the family is read from it below.
    if (entry->ifa_addr == nullptr) continue;
    unsigned flags = entry->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) continue;
    int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    // Every interface that is up carries an fe80:: address; only a routable
    // one says there is a network out there.
    if (isLinkLocal(entry->ifa_addr)) continue;
    result = Reachability::ViaLocalAreaNetwork;
    // One routable address settles it; leaving by break rather than return still reaches
    // freeifaddrs.
    break;
  }
  freeifaddrs(list);
  return result;
}

}  // namespace device

void Device::quit() {
  // exchange gives the old value, so repeated requests log once until the flag is cleared.
  if (!gQuitRequested.exchange(true)) log::info("device: quit requested");
}

bool Device::quitRequested() { return gQuitRequested.load(); }

bool Device::openUrl(std::string_view url) {
  std::string reason;
  if (!device::isOpenableUrl(url, &reason)) {
    log::warn("device: refused to open '{}': {}", printable(url), reason);
    return false;
  }
  std::optional<device::UrlOpener> opener;
  {
    DeviceState& s = deviceState();
    std::lock_guard lock(s.mutex);
    // Copied under the lock, so the call below still has its function if another thread replaces
    // the opener meanwhile.
    opener = s.opener;
  }
  std::string address(url);
  log::info("device: opening '{}'", address);
  // Called outside the lock: an opener may log, or open another address.
  if (opener) return (*opener)(address);
  return spawnBrowser(address);
}

Reachability Device::reachability() {
  {
    DeviceState& s = deviceState();
    std::lock_guard lock(s.mutex);
    if (s.reachabilityOverride) return *s.reachabilityOverride;
  }
  // Probed after the lock is released, so listing interfaces does not hold up other users of the
  // state.
  return device::probeReachability();
}

std::string Device::applicationIdentifier() {
  DeviceState& s = deviceState();
  std::lock_guard lock(s.mutex);
  // The copy is made before the lock is released, so a later change of identifier does not touch
  // it.
  return s.applicationIdentifier;
}

void Device::setKeepScreenAwake(bool keepAwake) {
  // Comparing with the old value logs only real changes.
  if (gKeepScreenAwake.exchange(keepAwake) != keepAwake) {
    log::debug("device: keep screen awake {}", keepAwake ? "on" : "off");
  }
}

bool Device::keepScreenAwake() { return gKeepScreenAwake.load(); }

}  // namespace s3d
