/*
 * Reads the first two bytes of a datagram as its peer field, and moves a host's peerCount up by
 * one slot or down to a small margin past the last occupied one.
 */
#include "server/src/PeerSlotBound.h"

#include <algorithm>
#include <cstdint>

namespace s3d::server {

bool opensHandshake(const ENetHost& host) {
  if (host.receivedDataLength < sizeof(enet_uint16)) return false;
  const auto* bytes = static_cast<const enet_uint8*>(host.receivedData);
  const auto peerId = static_cast<enet_uint16>((bytes[0] << 8) | bytes[1]);
  // The flags and the session share the field with the peer's number.
  const auto number = static_cast<enet_uint16>(
      peerId & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
  return number == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

void reachOneMore(ENetHost& host, std::size_t capacity) {
  if (host.peerCount < capacity) ++host.peerCount;
}

void fitToUse(ENetHost& host, std::size_t capacity) {
  // With capacity 8 and the highest slot in use at index 2, the scan stops at 3 and the bound
  // becomes 5.
  std::size_t inUse = std::min(host.peerCount, capacity);
  while (inUse > 0 && host.peers[inUse - 1].state == ENET_PEER_STATE_DISCONNECTED) --inUse;
  host.peerCount = std::min(capacity, inUse + kFreeSlotsInBound);
}

}  // namespace s3d::server
