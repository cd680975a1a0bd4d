// One event loop of the room server: the transport hosts of one port, the
// clients they serve and the rooms it holds. The hosts share the port; the
// loop waits on all their sockets at once. Which room lives where is kept
// by a room directory every loop (of this process, or of every server on
// one Redis) shares, so every client can meet every other: one whose seat
// is on another loop is sent there with a ticket. A process may run several
// loops, each on its own port and thread. Room time
// (the call limits) comes from pump()'s argument, so tests drive it in the
// same thread as their clients; the transport's own timers (resends,
// pings, dead peers) run on its clock.
#pragma once

#include "server/src/RoomDirectory.h"
#include "server/src/ServerSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace s3d::server {

// Upper bounds (milliseconds) of the round-trip histogram's buckets; one
// more bucket counts everything above the last.
inline constexpr std::array<std::uint32_t, 10> kRoundTripBoundsMs = {1, 2, 5, 10, 25, 50, 100, 250, 500, 1000};

class RecordsService;

struct LoopStats {
  std::size_t clients = 0;
  std::size_t rooms = 0;
  std::size_t hosts = 0;               // transport hosts sharing the port
  std::uint64_t callsRelayed = 0;      // remote calls delivered to a client
  std::uint64_t malformedPackets = 0;  // packets dropped undecoded
  std::uint64_t refusals = 0;          // requests and calls refused
  std::array<std::uint64_t, kRefusalCodeCount> refusalsByCode{};
  std::uint64_t joins = 0;             // players seated in a room
  std::uint64_t moves = 0;             // clients sent to another loop
  std::uint64_t halfOpenDropped = 0;   // handshakes never completed, freed
  std::uint64_t datagramsDropped = 0;  // datagrams the system would not send
  // Clients' round trips, sampled every few seconds.
  std::array<std::uint64_t, kRoundTripBoundsMs.size() + 1> roundTripBuckets{};
  std::uint64_t roundTripSumMs = 0;
  std::uint64_t roundTripCount = 0;
};

class RoomLoop {
 public:
  // Without a directory the loop keeps one of its own, in memory.
  explicit RoomLoop(ServerSettings settings = {}, std::shared_ptr<RoomDirectory> directory = nullptr);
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

  // The loop's counters; from the loop's own thread only.
  LoopStats stats() const;
  // A copy of them at most a second old, from any thread.
  LoopStats publishedStats() const;
  // The loop's name in the directory and the address it is reached at
  // (settings.publicHost and its port); set by listen().
  const std::string& id() const;
  const std::string& address() const;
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
