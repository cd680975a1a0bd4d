/*
 * Turns packet bytes into protobuf messages and sends serialized ones through ENet, whose one-time
 * start in initTransport must succeed before there can be a peer to send to.
 */
#include "server/wire/Wire.h"

#include <enet/enet.h>
#include <google/protobuf/stubs/logging.h>

#include <arpa/inet.h>

#include <mutex>

namespace s3d::wire {

bool decode(const void* data, std::size_t size, ClientMessage& out) {
  // ParseFromArray takes an int, so a larger size is refused before the cast could make it
  // negative.
  if (data == nullptr || size > static_cast<std::size_t>(INT32_MAX)) return false;
  if (!out.ParseFromArray(data, static_cast<int>(size))) return false;
  // An empty packet parses well, as a message with nothing set; this check turns it away.
  return out.body_case() != ClientMessage::BODY_NOT_SET;
}

bool decode(const void* data, std::size_t size, ServerMessage& out) {
  if (data == nullptr || size > static_cast<std::size_t>(INT32_MAX)) return false;
  if (!out.ParseFromArray(data, static_cast<int>(size))) return false;
  return out.body_case() != ServerMessage::BODY_NOT_SET;
}

bool initTransport() {
  static std::once_flag once;
  static bool ok = false;
  // Concurrent callers wait here for the first one; a failed start is remembered, not tried again.
  std::call_once(once, [] {
    // The message library would print a line of its own for every
    // malformed string; we log each dropped packet once, in our words.
    google::protobuf::SetLogHandler(nullptr);
    ok = enet_initialize() == 0;
  });
  return ok;
}

bool sendReliable(_ENetPeer* peer, const std::string& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr) return false;
  if (enet_peer_send(peer, 0, packet) != 0) {
    // ENet owns the packet only after a successful send, so a refused one is freed here.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void setPeerTimeouts(_ENetPeer* peer, std::uint32_t pingIntervalMs, std::uint32_t timeoutMinimumMs,
                     std::uint32_t timeoutMaximumMs) {
  enet_peer_ping_interval(peer, pingIntervalMs);
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeoutMinimumMs, timeoutMaximumMs);
}

std::string addressText(std::uint32_t host, std::uint16_t port) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  // ENet keeps hosts in network byte order, as s_addr wants them, and ports in host order.
  address.s_addr = host;
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text) + ":" + std::to_string(port);
}

}  // namespace s3d::wire
