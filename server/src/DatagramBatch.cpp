/*
 * Holds outgoing datagrams until a flush and hands incoming ones out singly from a batch read. In
 * both classes slot i of the byte, address, piece and header arrays describes one datagram, and
 * the headers point into the other arrays, which are therefore sized once and never grown.
 * Outgoing use is add until full, then flush; incoming use is fill, then take until empty.
 */
#include "server/src/DatagramBatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace s3d::server {
namespace {

int systemSendMany(int fd, mmsghdr* messages, unsigned count, int flags) {
  return ::sendmmsg(fd, messages, count, flags);
}
int systemReceiveMany(int fd, mmsghdr* messages, unsigned count, int flags, timespec* timeout) {
  return ::recvmmsg(fd, messages, count, flags, timeout);
}

}  // namespace

// A capacity of 0 becomes 1, so an empty batch can always accept a datagram.
OutgoingDatagrams::OutgoingDatagrams(std::size_t capacity, SendMany sendMany)
    : capacity_(capacity == 0 ? 1 : capacity),
      sendMany_(sendMany != nullptr ? sendMany : &systemSendMany),
      bytes_(capacity_ * kMaxDatagramBytes),
      to_(capacity_),
      pieces_(capacity_),
      messages_(capacity_) {}

bool OutgoingDatagrams::add(const sockaddr_in& to, const iovec* pieces, std::size_t count) {
  if (full()) return false;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += pieces[i].iov_len;
  if (length > kMaxDatagramBytes) return false;
  // Slots have a fixed size: with two datagrams held, the third starts at byte 8192.
  unsigned char* slot = bytes_.data() + count_ * kMaxDatagramBytes;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // An empty piece may carry a null base, which memcpy must not be given.
    if (pieces[i].iov_len == 0) continue;
    std::memcpy(slot + at, pieces[i].iov_base, pieces[i].iov_len);
    at += pieces[i].iov_len;
  }
  to_[count_] = to;
  pieces_[count_] = iovec{slot, length};
  mmsghdr& m = messages_[count_];
  m = mmsghdr{};
  m.msg_hdr.msg_name = &to_[count_];
  m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
  m.msg_hdr.msg_iov = &pieces_[count_];
  m.msg_hdr.msg_iovlen = 1;
  ++count_;
  return true;
}

// Each pass sends, retries after a signal or gives one datagram up, and at moves only in the first
// and last case. With five held, if two go and the third is refused, dropped and refused become 1
// and sending resumes at the fourth.
SendFailures OutgoingDatagrams::flush(int fd) {
  SendFailures failures;
  std::size_t at = 0;
  while (at < count_) {
    const std::size_t want = std::min(count_ - at, kVector);
    const int sent = sendMany_(fd, &messages_[at], static_cast<unsigned>(want), MSG_NOSIGNAL);
    if (sent > 0) {
      // A short count: the next one would have failed or blocked; the next
      // call starts there and says which.
      at += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // The first datagram of the rest could not go: give it up, as the
    // transport does a datagram its socket refuses, and go on with the
    // others (other peers, or later datagrams the transport will sort out).
    const int error = sent < 0 ? errno : EIO;
    ++failures.dropped;
    // A full socket or lack of buffers counts as dropped only; other errors also count as refused,
    // and the first is kept. A result of 0 is treated as EIO so the loop still advances.
    if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) {
      if (failures.refused++ == 0) failures.firstError = error;
    }
    ++at;
  }
  count_ = 0;
  return failures;
}

IncomingDatagrams::IncomingDatagrams(std::size_t capacity, ReceiveMany receiveMany)
    : capacity_(capacity == 0 ? 1 : capacity),
      receiveMany_(receiveMany != nullptr ? receiveMany : &systemReceiveMany),
      bytes_(capacity_ * kMaxDatagramBytes),
      from_(capacity_),
      pieces_(capacity_),
      messages_(capacity_) {
  // The headers are wired to their slots once; fill later restores only the fields the kernel
  // overwrites.
  for (std::size_t i = 0; i < capacity_; ++i) {
    pieces_[i] = iovec{bytes_.data() + i * kMaxDatagramBytes, kMaxDatagramBytes};
    mmsghdr& m = messages_[i];
    m.msg_hdr.msg_name = &from_[i];
    m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    m.msg_hdr.msg_iov = &pieces_[i];
    m.msg_hdr.msg_iovlen = 1;
  }
}

// Discards whatever was not yet taken, so call it only when empty() holds. On -1 the batch is left
// empty and errno still tells the cause.
int IncomingDatagrams::fill(int fd) {
  // The kernel wrote only the headers of what it delivered last time.
  for (std::size_t i = 0; i < count_; ++i) {
    messages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    messages_[i].msg_hdr.msg_flags = 0;
    messages_[i].msg_len = 0;
  }
  count_ = next_ = 0;
  int got = 0;
  do {
    got = receiveMany_(fd, messages_.data(), static_cast<unsigned>(capacity_), MSG_DONTWAIT, nullptr);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  count_ = static_cast<std::size_t>(got);
  return got;
}

std::size_t IncomingDatagrams::take(sockaddr_in& from, void* buffer, std::size_t size) {
  while (next_ < count_) {
    const mmsghdr& m = messages_[next_++];
    // The kernel sets MSG_TRUNC when a datagram did not fit its slot; a cut one is counted and
    // passed over, not handed on damaged.
    if ((m.msg_hdr.msg_flags & MSG_TRUNC) != 0 || m.msg_len > kMaxDatagramBytes) {
      ++oversized_;
      continue;
    }
    if (m.msg_len == 0) continue;  // nothing the transport could read
    const std::size_t length = std::min<std::size_t>(m.msg_len, size);
    std::memcpy(buffer, m.msg_hdr.msg_iov->iov_base, length);
    from = *static_cast<const sockaddr_in*>(m.msg_hdr.msg_name);
    return length;
  }
  return 0;
}

}  // namespace s3d::server
