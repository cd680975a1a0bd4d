/*
 * Runs a private Redis server as a child process and steers it with signals. start() forks,
 * executes the program and pings it until it answers, while keys() opens a short connection of its
 * own. pid_ tells whether there is a child to signal, and port_ outlives stop().
 */
#include "support/RedisProcess.h"

#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace s3d::testing {

// Answers 0 when no socket could be made or bound. TCP and UDP ports are separate, so ask for the
// type that will be used.
std::uint16_t freePort(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sin;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &length) == 0) {
    port = ntohs(sin.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

std::string RedisProcess::program() {
  for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"}) {
    if (std::filesystem::exists(p)) return p;
  }
  return {};
}

RedisProcess::RedisProcess() = default;

RedisProcess::~RedisProcess() { stop(); }

bool RedisProcess::start() {
  const std::string exe = program();
  if (exe.empty() || !dir_.made()) return false;
  // Picked once and kept, so a url() handed out earlier still holds after a restart.
  if (port_ == 0) port_ = freePort(SOCK_STREAM);
  const std::string port = std::to_string(port_);
  const std::string dir = dir_.path().string();
  pid_ = ::fork();
  // The child reaches _exit only when exec fails, and it skips the test program's exit handlers.
  if (pid_ == 0) {
    ::execl(exe.c_str(), exe.c_str(), "--port", port.c_str(), "--bind", "127.0.0.1", "--dir", dir.c_str(), "--save",
            "", "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    const timeval limit{0, 200000};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, limit);
    if (c != nullptr && c->err == 0) {
      auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
      // An error reply has another type and leads to another try.
      const bool ok = r != nullptr && r->type == REDIS_REPLY_STATUS;
      if (r != nullptr) freeReplyObject(r);
      redisFree(c);
      if (ok) return true;
    } else if (c != nullptr) {
      redisFree(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child may still be there; pid_ stays set, so stop() or the destructor ends it.
  return false;
}

void RedisProcess::pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void RedisProcess::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void RedisProcess::stop() {
  // SIGKILL also ends a paused server, and the wait leaves no zombie behind.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::vector<std::string> RedisProcess::keys(const std::string& pattern) const {
  std::vector<std::string> out;
  const timeval limit{1, 0};
  redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, limit);
  if (c == nullptr || c->err != 0) {
    if (c != nullptr) redisFree(c);
    return out;
  }
  auto* r = static_cast<redisReply*>(redisCommand(c, "KEYS %s", pattern.c_str()));
  if (r != nullptr && r->type == REDIS_REPLY_ARRAY) {
    // Copied by length, since a key may hold zero bytes.
    for (std::size_t i = 0; i < r->elements; ++i) out.emplace_back(r->element[i]->str, r->element[i]->len);
  }
  if (r != nullptr) freeReplyObject(r);
  redisFree(c);
  return out;
}

}  // namespace s3d::testing
