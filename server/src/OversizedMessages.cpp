/*
 * Walks the commands of one raw ENet datagram and rewrites, in place, each fragment of a message
 * larger than the limit so that it carries a single zero byte. All fragments of such a message are
 * changed by the same rule, so they still fit together, as a message of one byte per fragment. The
 * result is the datagram's new length, and the walk stops at the first command that does not fit.
 */
#include "server/src/OversizedMessages.h"

#include <enet/enet.h>

#include <cstring>

namespace s3d::server {

std::size_t shrinkOversizedFragments(std::uint8_t* data, std::size_t length, std::size_t limit,
                                     const std::function<void(std::uint16_t, std::uint16_t, std::uint32_t,
                                                              std::uint32_t)>& found) {
  if (length < 2) return length;
  std::uint16_t peerWord = 0;
  std::memcpy(&peerWord, data, 2);
  const std::uint16_t flags = ENET_NET_TO_HOST_16(peerWord);
  // Compressed commands cannot be read here, so the datagram is left as it is.
  if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return length;
  const std::uint16_t peerId = flags & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  // The commands follow the peer word and the optional sent time; there is no allowance for ENet's
  // optional checksum.
  std::size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
  while (at + sizeof(ENetProtocolCommandHeader) <= length) {
    auto* command = reinterpret_cast<ENetProtocol*>(data + at);
    const std::uint8_t number = command->header.command & ENET_PROTOCOL_COMMAND_MASK;
    if (number >= ENET_PROTOCOL_COMMAND_COUNT) break;
    const std::size_t size = enet_protocol_command_size(number);
    // Checked before any field is read; a size of zero would also keep the walk from advancing.
    if (size == 0 || at + size > length) break;
    std::size_t payload = 0;
    switch (number) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: payload = ENET_NET_TO_HOST_16(command->sendReliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: payload = ENET_NET_TO_HOST_16(command->sendUnreliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        payload = ENET_NET_TO_HOST_16(command->sendUnsequenced.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        payload = ENET_NET_TO_HOST_16(command->sendFragment.dataLength);
        break;
      default: break;
    }
    if (at + size + payload > length) break;
    const bool fragment =
        number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || number == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
    // An empty fragment has no byte to keep, and payload - 1 would wrap around below.
    if (fragment && payload >= 1) {
      ENetProtocolSendFragment& f = command->sendFragment;
      const std::uint32_t total = ENET_NET_TO_HOST_32(f.totalLength);
      const std::uint32_t count = ENET_NET_TO_HOST_32(f.fragmentCount);
      const std::uint32_t index = ENET_NET_TO_HOST_32(f.fragmentNumber);
      if (total > limit && count > 0 && index < count) {
        if (number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) {
          // Called for each reliable fragment, so one message can be reported several times.
          found(peerId, ENET_NET_TO_HOST_16(f.startSequenceNumber), total, count);
        }
        // Fragment 3 of 80 becomes byte 3 of an 80-byte message.
        f.totalLength = ENET_HOST_TO_NET_32(count);
        f.fragmentOffset = ENET_HOST_TO_NET_32(index);
        f.dataLength = ENET_HOST_TO_NET_16(1);
        std::uint8_t* body = data + at + size;
        body[0] = 0;
        // Closes the gap so the next command follows directly. With at 4, size 24, payload 1300
        // and length 1400, the last 72 bytes move to offset 29 and the length becomes 101.
        std::memmove(body + 1, body + payload, length - (at + size + payload));
        length -= payload - 1;
        payload = 1;
      }
    }
    at += size + payload;
  }
  return length;
}

}  // namespace s3d::server
