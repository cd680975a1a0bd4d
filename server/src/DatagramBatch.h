// Datagrams sent and received many to one system call (sendmmsg and
// recvmmsg), where the transport makes one call per datagram.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace s3d::server {

// The transport's largest datagram (its receive buffer and largest MTU).
inline constexpr std::size_t kMaxDatagramBytes = 4096;

// What a flush could not send; the transport resends what mattered.
struct SendFailures {
  std::size_t dropped = 0;  // datagrams given up (the socket was full, or refused them)
  std::size_t refused = 0;  // of those, refused with an error other than a full socket
  int firstError = 0;       // errno of the first refusal
};

// Datagrams held in the order they were added, sent when flushed.
class OutgoingDatagrams {
 public:
  using SendMany = int (*)(int fd, mmsghdr* messages, unsigned count, int flags);
  // The kernel takes at most this many messages per sendmmsg call.
  static constexpr std::size_t kVector = 1024;

  explicit OutgoingDatagrams(std::size_t capacity = 2048, SendMany sendMany = nullptr);

  // Copies the pieces of one datagram; false (nothing kept) for one over
  // kMaxDatagramBytes or when the batch is full.
  bool add(const sockaddr_in& to, const iovec* pieces, std::size_t count);
  bool full() const { return count_ == capacity_; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // Sends everything held through fd, in the order added, at most kVector
  // per call; a datagram the kernel refuses is given up and the rest still
  // go. The batch is empty afterwards.
  SendFailures flush(int fd);

 private:
  std::size_t capacity_;
  SendMany sendMany_;
  std::size_t count_ = 0;
  std::vector<unsigned char> bytes_;  // capacity_ slots of kMaxDatagramBytes
  std::vector<sockaddr_in> to_;
  std::vector<iovec> pieces_;
  std::vector<mmsghdr> messages_;
};

// Datagrams read from a socket in one call and handed out one at a time.
class IncomingDatagrams {
 public:
  using ReceiveMany = int (*)(int fd, mmsghdr* messages, unsigned count, int flags, timespec* timeout);

  explicit IncomingDatagrams(std::size_t capacity = 64, ReceiveMany receiveMany = nullptr);

  // Reads what is waiting on fd, without waiting, into an empty batch.
  // Answers how many came (0: nothing waited), or -1 on an error (errno).
  int fill(int fd);
  bool empty() const { return next_ == count_; }
  std::size_t capacity() const { return capacity_; }

  // The next datagram: copied into buffer (cut to size), its sender into
  // from; answers its length. Empty datagrams and those over
  // kMaxDatagramBytes (cut by the kernel) are skipped; 0 when none is left.
  std::size_t take(sockaddr_in& from, void* buffer, std::size_t size);
  // Datagrams skipped as too large since the batch was made.
  std::size_t oversized() const { return oversized_; }

 private:
  std::size_t capacity_;
  ReceiveMany receiveMany_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t oversized_ = 0;
  std::vector<unsigned char> bytes_;
  std::vector<sockaddr_in> from_;
  std::vector<iovec> pieces_;
  std::vector<mmsghdr> messages_;
};

}  // namespace s3d::server
