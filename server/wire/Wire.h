// Decoding of the room server's packets and the transport's one-time setup,
// shared by the server, the game's room client and the load client.
#pragma once

#include "server/wire/room.pb.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct _ENetPeer;

namespace s3d::wire {

// Parses one packet. False for bytes that are not a well-formed message or
// a message without a body; `out` is then unspecified.
// The value a client's own disconnect carries: it leaves on purpose (its
// seat in a match is given up at once). A disconnect without it, or a link
// gone silent, keeps the seat for a while.
inline constexpr std::uint32_t kLeavingDisconnect = 1;

bool decode(const void* data, std::size_t size, ClientMessage& out);
bool decode(const void* data, std::size_t size, ServerMessage& out);

// Starts the transport library once per process and keeps the message
// library's own log lines out of the output (every dropped packet gets a
// line of ours); false (logged by the caller) when the transport cannot
// start. Safe from any thread.
bool initTransport();

// Sends one serialized message reliably on channel 0; false when the
// transport refused it.
bool sendReliable(_ENetPeer* peer, const std::string& bytes);

// Sets a peer's keep-alive and dead-peer timeouts (milliseconds).
void setPeerTimeouts(_ENetPeer* peer, std::uint32_t pingIntervalMs, std::uint32_t timeoutMinimumMs,
                     std::uint32_t timeoutMaximumMs);

// Milliseconds between two readings of the transport's clock, either order.
inline std::uint32_t timeDifference(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = a - b;
  return d >= 86400000u ? b - a : d;
}

// "127.0.0.1:47250" for a transport address.
std::string addressText(std::uint32_t host, std::uint16_t port);

}  // namespace s3d::wire
