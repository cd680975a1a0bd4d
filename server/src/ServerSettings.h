// Every limit and tuning knob of the room server, with its default, in one
// place. The defaults are what `snakes3d-server` runs with; tests and the
// embedded server copy the record and change what they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace s3d::server {

// The UDP port the game looks for and the server listens on by default.
inline constexpr std::uint16_t kDefaultPort = 47250;

// A transport host can address at most this many peers.
inline constexpr std::size_t kMaxPeersPerHost = 4095;
// A loop's limits: clients it serves, and hosts (sockets) it spreads them over.
inline constexpr std::size_t kMaxClientsPerLoop = 65536;
inline constexpr std::size_t kMaxHostsPerLoop = 512;

struct ServerSettings {
  // Shown to clients as the name of the region they are connected to.
  std::string region = "local";
  // The host clients of other loops and servers are sent to reach this
  // loop (its port is added); the directory lists it.
  std::string publicHost = "127.0.0.1";
  // The server's build, listed in the directory with each loop.
  std::string serverVersion = "1";

  // Clients one loop serves at a time (at most kMaxClientsPerLoop); one
  // more is told the server is full and disconnected.
  std::size_t maxClients = 20000;
  // A loop spreads its clients over ceil(maxClients / peersPerHost) transport
  // hosts that share its port (SO_REUSEPORT; the kernel keeps each client on
  // one). The transport sweeps every peer of a host whenever it services
  // it, so small hosts keep the cost of a message small. Each host has some
  // spare slots for the kernel's uneven spread.
  std::size_t peersPerHost = 40;
  // A host whose socket stays quiet is still serviced while it has clients:
  // after quietHostServiceMs when it sent something and heard nothing since
  // (a resend may be due), else after idleHostServiceMs (pings, time-outs).
  std::uint32_t quietHostServiceMs = 5;
  std::uint32_t idleHostServiceMs = 100;

  // A packet larger than this is refused unread.
  std::size_t maxMessageBytes = 4096;
  // Remote calls, level loads and room requests a client may send per
  // second; a burst of this size is allowed, the rest is refused.
  int maxCallsPerSecond = 60;
  // Rooms one loop holds at a time.
  int maxRooms = 20000;
  // Players per room, whatever the creator asks for.
  int maxPlayersPerRoom = 16;
  // A room name's length in characters (UTF-8 code points); the other
  // lengths are in bytes.
  std::size_t maxRoomNameLength = 64;
  std::size_t maxNickNameLength = 32;
  std::size_t maxGameVersionLength = 32;
  std::size_t maxMethodLength = 64;
  std::size_t maxArguments = 16;
  // After this many undecodable packets a client is disconnected.
  int maxMalformedPackets = 16;

  // Dead-peer detection. The transport's own time-out (an unanswered
  // reliable packet; keep-alive pings go every pingIntervalMs) is the
  // backstop; silentPeerLimitMs below usually acts first. Clients ping
  // every 500 ms, and the server's acknowledgements of those keep the
  // clients informed, so the server's own pings can be sparser: each one
  // costs a datagram each way for every quiet client.
  std::uint32_t pingIntervalMs = 1000;
  std::uint32_t peerTimeoutMinimumMs = 4000;
  std::uint32_t peerTimeoutMaximumMs = 5500;
  // A peer not heard from at all for this long is dropped, however the
  // transport's retransmission back-off stands; a live client pings every
  // 500 ms when it has nothing else to send, so it is never this quiet.
  std::uint32_t silentPeerLimitMs = 4000;
  // A handshake not completed within this long frees its slot.
  std::uint32_t halfOpenLimitMs = 2000;
  // Peers one IP address may hold on each transport host, so one sender
  // cannot fill a host (players behind one NAT spread over the hosts).
  std::size_t maxPeersPerAddress = 16;
  // A match's turn not taken within this many seconds is thrown by the
  // device of the side to move (the server tells it); 0: no turn clock.
  double turnSeconds = 30;
  // A player whose link drops mid-match keeps its seat this many seconds:
  // the others wait for it, and it comes back with the seat's token; 0: a
  // drop is a departure at once.
  double seatSeconds = 30;
};

// Refusal codes carried with every refused request or notice.
enum RefusalCode : int {
  kNoOpenRoom = 1,
  kRoomNameTaken = 2,
  kRoomMissing = 3,
  kRoomFull = 4,
  kRoomClosed = 5,
  kTooManyRooms = 6,
  kBadName = 7,
  kAlreadyInRoom = 8,
  kNotInRoom = 9,
  kNotMaster = 10,
  kTooLarge = 11,
  kTooManyCalls = 12,
  kMalformed = 13,
  kBadCall = 14,
  kBadRoomSize = 15,
  kServerFull = 16,
  kDirectoryUnavailable = 17,
  kBadTicket = 18,
  kSeatNotKept = 19,
  kSeatTakenBack = 20,
};
inline constexpr int kRefusalCodeCount = 21;

}  // namespace s3d::server
