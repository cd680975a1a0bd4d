// The transport reassembles a fragmented message in full before anyone sees
// it, and drops one over its own size limit without acknowledging it: the
// sender then resends it forever and its later messages wait behind it. So
// fragments of a message over the server's limit are cut down as they
// arrive, before the transport reads them: every fragment keeps one byte,
// the transport reassembles a message of zero bytes (one per fragment),
// acknowledges it as usual, and the connection goes on. The loop knows
// such a message by its record and refuses it with the size it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace s3d::server {

// Rewrites one received datagram in place and answers its new length. For
// every fragment of a message over `limit` bytes it calls
// `found(peerId, startSequence, totalLength, fragmentCount)`. A datagram
// it cannot read (compressed, cut short) is left as it is.
std::size_t shrinkOversizedFragments(std::uint8_t* data, std::size_t length, std::size_t limit,
                                     const std::function<void(std::uint16_t, std::uint16_t, std::uint32_t,
                                                              std::uint32_t)>& found);

}  // namespace s3d::server
