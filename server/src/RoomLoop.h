// One event loop of the room server: a transport host, the clients it
// serves and their rooms. A loop shares nothing with other loops, so a
// process may run several (each on its own port and thread, since a host
// holds at most 4095 peers). The loop never reads a clock: pump() is given
// the time, so tests drive it in the same thread as their clients.
#pragma once

#include "server/src/ServerSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace s3d::server {

struct LoopStats {
  std::size_t clients = 0;
  std::size_t rooms = 0;
  std::uint64_t callsRelayed = 0;      // remote calls delivered to a client
  std::uint64_t malformedPackets = 0;  // packets dropped undecoded
  std::uint64_t refusals = 0;          // requests and calls refused
};

class RoomLoop {
 public:
  explicit RoomLoop(ServerSettings settings = {});
  ~RoomLoop();
  RoomLoop(const RoomLoop&) = delete;
  RoomLoop& operator=(const RoomLoop&) = delete;

  // Opens the host on a UDP port (0: any free one) of the given IPv4
  // address ("" or "0.0.0.0": every interface). False, logged, when the
  // port cannot be had.
  bool listen(std::uint16_t port, const std::string& bindAddress = "");
  bool listening() const;
  std::uint16_t port() const;

  // Serves everything that has arrived, waiting at most waitMs for the first
  // event, then sends what is due. nowSeconds is the loop's clock; it must
  // not go backwards.
  void pump(double nowSeconds, std::uint32_t waitMs = 0);

  LoopStats stats() const;
  const ServerSettings& settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace s3d::server
