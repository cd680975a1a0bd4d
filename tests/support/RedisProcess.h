// A Redis server of the test's own: started in a temporary folder on a
// port the system picked, with nothing saved, and stopped with the test.
// Tests skip when redis-server is not installed.
#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace s3d::testing {

class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  // The program, or "" when it is not installed.
  static std::string program();
  // Starts it (again, on the same port after stop()); false when it did
  // not answer PING within a few seconds.
  bool start();
  // Kills it at once (SIGKILL): the data goes with it.
  void stop();
  // Freezes it (SIGSTOP): connections stay open and nothing is answered,
  // as with a Redis stuck on a slow disk or a lost network; resume() thaws it.
  void pause();
  void resume();
  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  // Keys matching the pattern (through a connection of the test's own).
  std::vector<std::string> keys(const std::string& pattern) const;

 private:
  TempDir dir_{"s3d-redis"};
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// A free port of this kind (SOCK_STREAM or SOCK_DGRAM) on loopback: bound
// to port 0 and released.
std::uint16_t freePort(int type);

}  // namespace s3d::testing
