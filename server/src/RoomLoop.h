// One event loop of the room server: the transport hosts of one port, the
// clients they serve and their rooms. The hosts share the port and one room
// registry, so every client of the port can meet every other; the loop waits
// on all their sockets at once. A loop shares nothing with other loops, so
// a process may run several, each on its own port and thread. Room time
// (the call limits) comes from pump()'s argument, so tests drive it in the
// same thread as their clients; the transport's own timers (resends,
// pings, dead peers) run on its clock.
#pragma once

#include "server/src/ServerSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace s3d::server {

class RecordsService;

struct LoopStats {
  std::size_t clients = 0;
  std::size_t rooms = 0;
  std::size_t hosts = 0;               // transport hosts sharing the port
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
  // The host serving the connected client of that nickname; -1 for none.
  int hostOf(const std::string& nickName) const;
  const ServerSettings& settings() const;
  // Serves the records requests from the service (which must outlive the
  // loop); a loop without one refuses them.
  void serveRecords(RecordsService& service);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace s3d::server
