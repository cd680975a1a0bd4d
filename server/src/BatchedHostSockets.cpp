#include "server/src/BatchedHostSockets.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace s3d::server {

// The transport hands its datagrams over as the pieces of a sendmsg, and
// its buffer is laid out as the system's.
static_assert(sizeof(ENetBuffer) == sizeof(iovec) && offsetof(ENetBuffer, data) == offsetof(iovec, iov_base) &&
              offsetof(ENetBuffer, dataLength) == offsetof(iovec, iov_len));

BatchedHostSockets::BatchedHostSockets(std::size_t sendCapacity, std::size_t receiveCapacity,
                                       OutgoingDatagrams::SendMany sendMany, IncomingDatagrams::ReceiveMany receiveMany)
    : out_(sendCapacity, sendMany), in_(std::clamp<std::size_t>(receiveCapacity, 1, kPerPass), receiveMany) {}

void BatchedHostSockets::own(ENetSocket socket) {
  if (socket < 0) return;
  if (static_cast<std::size_t>(socket) >= owned_.size()) owned_.resize(static_cast<std::size_t>(socket) + 1, false);
  owned_[static_cast<std::size_t>(socket)] = true;
  if (sendSocket_ < 0) sendSocket_ = socket;
}

void BatchedHostSockets::forgetAll() {
  flush();
  owned_.clear();
  sendSocket_ = servicing_ = -1;
}

bool BatchedHostSockets::owns(ENetSocket socket) const {
  return socket >= 0 && static_cast<std::size_t>(socket) < owned_.size() && owned_[static_cast<std::size_t>(socket)];
}

void BatchedHostSockets::beginService(ENetSocket socket, bool readable) {
  servicing_ = owns(socket) ? socket : -1;
  more_ = readable;
  endPending_ = false;
  sincePassEnd_ = 0;
  received_ = 0;
}

void BatchedHostSockets::endService() {
  servicing_ = -1;
  more_ = false;
  endPending_ = false;
}

bool BatchedHostSockets::takeEndOfPass(ENetHost* host, ENetEvent* event) {
  if (!endPending_) return false;
  endPending_ = false;
  // It was never on the wire: the host's counters do not count it.
  --host->totalReceivedPackets;
  --host->totalReceivedData;
  if (event != nullptr) {
    event->type = ENET_EVENT_TYPE_RECEIVE;
    event->peer = nullptr;
    event->packet = nullptr;
    event->channelID = 0;
    event->data = 0;
  }
  return true;
}

std::optional<int> BatchedHostSockets::receive(ENetSocket socket, ENetAddress& from, ENetBuffer* buffers,
                                               std::size_t count) {
  if (socket != servicing_ || socket < 0 || count < 1 || buffers[0].dataLength < 1) return std::nullopt;
  // An end the intercept did not take (it was not this host's) ends nothing
  // later: the transport has read it as a datagram too short to mean anything.
  endPending_ = false;
  for (;;) {
    if (in_.empty()) {
      // A pass ends between batches: what was read is always handed over.
      if (!more_ || sincePassEnd_ + in_.capacity() > kPerPass) break;
      const int got = in_.fill(socket);
      if (got < 0) {
        // What the transport's own receive answers for a failing socket.
        more_ = false;
        return -1;
      }
      more_ = static_cast<std::size_t>(got) == in_.capacity();
      if (got == 0) break;
    }
    sockaddr_in sender{};
    const std::size_t length = in_.take(sender, buffers[0].data, buffers[0].dataLength);
    if (length == 0) continue;  // the rest of the batch was skipped
    from.host = sender.sin_addr.s_addr;
    from.port = ntohs(sender.sin_port);
    ++sincePassEnd_;
    ++received_;
    return static_cast<int>(length);
  }
  // The end of the pass: one byte the intercept takes before the transport
  // reads it.
  sincePassEnd_ = 0;
  endPending_ = true;
  static_cast<unsigned char*>(buffers[0].data)[0] = 0;
  return 1;
}

std::optional<int> BatchedHostSockets::send(ENetSocket socket, const ENetAddress& to, const ENetBuffer* buffers,
                                            std::size_t count) {
  if (!owns(socket)) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(to.port);
  address.sin_addr.s_addr = to.host;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += buffers[i].dataLength;
  if (out_.full()) addFailures(out_.flush(sendSocket_));
  if (!out_.add(address, reinterpret_cast<const iovec*>(buffers), count)) {
    // Larger than any datagram the transport makes: it goes as it came,
    // after what was held, so no peer's datagrams change order.
    addFailures(out_.flush(sendSocket_));
    return std::nullopt;
  }
  return static_cast<int>(length);
}

void BatchedHostSockets::addFailures(const SendFailures& f) {
  if (f.refused > 0 && failures_.refused == 0) failures_.firstError = f.firstError;
  failures_.dropped += f.dropped;
  failures_.refused += f.refused;
}

SendFailures BatchedHostSockets::flush() {
  if (!out_.empty()) addFailures(out_.flush(sendSocket_));
  const SendFailures f = failures_;
  failures_ = {};
  return f;
}

}  // namespace s3d::server
