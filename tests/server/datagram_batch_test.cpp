// The loop's batched datagrams: sends split over the kernel's vector, cut
// short or refused; receives in batches, passes that end between them, and
// sockets that are not the loop's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "server/src/BatchedHostSockets.h"
#include "server/src/DatagramBatch.h"

namespace s3d::server {
namespace {

// A kernel that takes at most `perCall` messages per sendmmsg and refuses
// the datagrams numbered in `refuse` (by their first byte) with `error`,
// once each.
struct FakeSendKernel {
  std::size_t perCall = OutgoingDatagrams::kVector;
  std::vector<int> refuse;
  int error = 0;
  // Makes the first call fail with EINTR and take nothing. The fake clears it there, so a repeated
  // call goes through.
  bool interruptFirst = false;
  std::vector<unsigned> callSizes;
  std::vector<std::string> delivered;
  std::vector<std::uint16_t> ports;
};
// fakeSendMany has the signature of sendmmsg, with no argument for a context, so it finds its
// state through this pointer. A test points it at a local fake before the flush and sets it back
// to null before that local dies.
FakeSendKernel* kernel = nullptr;

// Answers as sendmmsg does: the number of messages taken, or -1 with errno when the very first one
// fails. An error further on shows as a short count, and comes out when that message heads the
// next call.
int fakeSendMany(int, mmsghdr* messages, unsigned count, int flags) {
  EXPECT_NE(flags & MSG_NOSIGNAL, 0);
  kernel->callSizes.push_back(count);
  if (kernel->interruptFirst) {
    kernel->interruptFirst = false;
    errno = EINTR;
    return -1;
  }
  unsigned sent = 0;
  for (; sent < count && sent < kernel->perCall; ++sent) {
    const iovec& piece = *messages[sent].msg_hdr.msg_iov;
    const std::string bytes(static_cast<const char*>(piece.iov_base), piece.iov_len);
    const int number = static_cast<unsigned char>(bytes[0]);
    if (auto it = std::find(kernel->refuse.begin(), kernel->refuse.end(), number); it != kernel->refuse.end()) {
      // The ones before it went: a short count, and the next call fails.
      if (sent > 0) return static_cast<int>(sent);
      // Refused once: if the sender offered the same datagram again it would be delivered, and the
      // comparison with the expected list would fail. That is how the test tells giving up from
      // retrying.
      kernel->refuse.erase(it);
      errno = kernel->error;
      return -1;
    }
    kernel->delivered.push_back(bytes);
    kernel->ports.push_back(ntohs(static_cast<const sockaddr_in*>(messages[sent].msg_hdr.msg_name)->sin_port));
  }
  return static_cast<int>(sent);
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Datagram i: its number in the first byte, then a tail of i % 7 + 1 bytes,
// gathered from two pieces as the transport hands them over.
std::string datagram(std::size_t i) {
  // Lengths run from 2 to 8 bytes: datagram 5 has 7, datagram 6 has 8, datagram 7 has 2 again.
  // Neighbours differ in length, so bytes sent with a neighbour's length do not compare equal.
  std::string bytes(i % 7 + 2, 'x');
  // The number wraps at 251, out of step with the 7 lengths, so the same bytes come back only
  // after 1757 datagrams. In the 2500 of the largest case the ports still tell such twins apart.
  bytes[0] = static_cast<char>(i % 251);
  return bytes;
}
void addDatagram(OutgoingDatagrams& out, std::size_t i) {
  // The pieces point into this local string, which is gone when the helper returns, before the
  // flush. The delivered bytes can be relied on only if the batch made its own copy in add.
  std::string bytes = datagram(i);
  iovec pieces[2] = {{bytes.data(), 1}, {bytes.data() + 1, bytes.size() - 1}};
  ASSERT_TRUE(out.add(loopback(static_cast<std::uint16_t>(1000 + i)), pieces, 2));
}

TEST(OutgoingDatagrams, EverythingHeldLeavesInOrderWhateverTheKernelTakesPerCall) {
  struct Case {
    const char* name;
    std::size_t datagrams;
    std::size_t perCall;
    std::vector<int> refuse;  // by number (i % 251)
    int error;
    bool interruptFirst;
    std::size_t dropped;
    std::size_t refused;
  };
  // With the first and last refused, the first call fails on datagram 0, the next takes 1 to 18
  // and stops short at 19, and the one after fails on 19. With a full socket and 6 per call, 0 to
  // 2 go, 3 fails with EAGAIN and is given up, then the other 16 go as 6, 6 and 4. EAGAIN counts
  // as dropped but not as refused.
  const std::vector<Case> cases = {
      {"more than one vector", 2500, OutgoingDatagrams::kVector, {}, 0, false, 0, 0},
      {"short counts", 50, 7, {}, 0, false, 0, 0},
      {"an interrupted call is made again", 10, 1024, {}, 0, true, 0, 0},
      {"a refused datagram is given up, the rest go", 20, 1024, {5}, ECONNREFUSED, false, 1, 1},
      {"refused first and last", 20, 1024, {0, 19}, EPERM, false, 2, 2},
      {"a full socket drops one, no refusal", 20, 6, {3}, EAGAIN, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSendKernel fake;
    fake.perCall = c.perCall;
    fake.refuse = c.refuse;
    fake.error = c.error;
    fake.interruptFirst = c.interruptFirst;
    kernel = &fake;
    // The capacity is the number of datagrams, so the batch is full exactly after the last add and
    // nothing has to leave before the flush.
    OutgoingDatagrams out(c.datagrams, &fakeSendMany);
    for (std::size_t i = 0; i < c.datagrams; ++i) addDatagram(out, i);
    EXPECT_TRUE(out.full());
    const SendFailures failures = out.flush(3);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(failures.dropped, c.dropped);
    EXPECT_EQ(failures.refused, c.refused);
    if (c.refused > 0) {
      EXPECT_EQ(failures.firstError, c.error);
    }
    for (unsigned size : fake.callSizes) EXPECT_LE(size, OutgoingDatagrams::kVector);
    std::vector<std::string> expected;
    std::vector<std::uint16_t> ports;
    for (std::size_t i = 0; i < c.datagrams; ++i) {
      if (std::find(c.refuse.begin(), c.refuse.end(), static_cast<int>(i % 251)) != c.refuse.end()) continue;
      expected.push_back(datagram(i));
      ports.push_back(static_cast<std::uint16_t>(1000 + i));
    }
    EXPECT_EQ(fake.delivered, expected);
    EXPECT_EQ(fake.ports, ports);
    kernel = nullptr;
  }
}

TEST(OutgoingDatagrams, ADatagramOverTheLimitOrPastAFullBatchIsNotTaken) {
  OutgoingDatagrams out(2);
  // One byte over the limit is turned away; the same buffer cut to exactly the limit is taken. The
  // rejected one uses up no slot, as two more still fit a batch of two.
  std::string big(kMaxDatagramBytes + 1, 'b');
  iovec piece{big.data(), big.size()};
  EXPECT_FALSE(out.add(loopback(1), &piece, 1));
  piece.iov_len = kMaxDatagramBytes;
  EXPECT_TRUE(out.add(loopback(1), &piece, 1));
  EXPECT_TRUE(out.add(loopback(1), &piece, 1));
  EXPECT_FALSE(out.add(loopback(1), &piece, 1));
  EXPECT_EQ(out.size(), 2u);
}

struct UdpSocket {
  UdpSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~UdpSocket() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  std::uint16_t port = 0;
};

// On loopback a datagram is queued at its receiver before the send returns.
TEST(OutgoingDatagrams, DatagramsToAPortNobodyHoldsAnyMoreDoNotStopTheOthers) {
  UdpSocket sender, receiver;
  std::uint16_t gone = 0;
  {
    UdpSocket closed;
    gone = closed.port;
  }
  OutgoingDatagrams out;
  for (std::size_t i = 0; i < 30; ++i) {
    std::string bytes = datagram(i);
    iovec piece{bytes.data(), bytes.size()};
    ASSERT_TRUE(out.add(loopback(i % 3 == 1 ? gone : receiver.port), &piece, 1));
  }
  const SendFailures failures = out.flush(sender.fd);
  // The sender is not connected, and Linux does not report an unreachable port to such a socket
  // unless it asks for it with IP_RECVERR, so these count as sent.
  EXPECT_EQ(failures.refused, 0u);
  for (std::size_t i = 0; i < 30; ++i) {
    if (i % 3 == 1) continue;
    char buffer[64];
    const ssize_t n = ::recv(receiver.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_GT(n, 0) << "datagram " << i << " did not arrive";
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), datagram(i));
  }
}

TEST(IncomingDatagrams, ABatchHandsOverWhatWaitedInOrderSkippingWhatTheTransportCannotRead) {
  UdpSocket sender, receiver;
  const sockaddr_in to = loopback(receiver.port);
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < 100; ++i) {
    // Number 40 is too long for the transport and 41 is empty. The empty one matters because take
    // answers 0 for the end of a batch: handed over, it would end the inner loop with 42 to 63
    // unread.
    std::string bytes = i == 40 ? std::string(kMaxDatagramBytes + 100, 'o') : i == 41 ? std::string() : datagram(i);
    ASSERT_EQ(::sendto(sender.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    if (i != 40 && i != 41) sent.push_back(bytes);
  }
  IncomingDatagrams in(64);
  std::vector<std::string> got;
  std::vector<int> fills;
  for (;;) {
    const int n = in.fill(receiver.fd);
    fills.push_back(n);
    if (n == 0) break;
    char buffer[kMaxDatagramBytes];
    sockaddr_in from{};
    while (const std::size_t length = in.take(from, buffer, sizeof buffer)) {
      got.emplace_back(buffer, length);
      EXPECT_EQ(ntohs(from.sin_port), sender.port);
    }
    EXPECT_TRUE(in.empty());
  }
  // Skipped datagrams still fill a place: 100 waited, 64 came with the first fill and 36 with the
  // second, though 98 are handed over. The third finds nothing and ends the loop.
  EXPECT_EQ(fills, (std::vector<int>{64, 36, 0}));
  EXPECT_EQ(got, sent);
  EXPECT_EQ(in.oversized(), 1u);
}

// recvmmsg from a queue of datagrams; counts its calls.
struct FakeReceiveKernel {
  std::deque<std::string> waiting;
  int calls = 0;
  int failWith = 0;
};
FakeReceiveKernel* inbound = nullptr;

int fakeReceiveMany(int, mmsghdr* messages, unsigned count, int, timespec*) {
  ++inbound->calls;
  if (inbound->failWith != 0) {
    errno = inbound->failWith;
    return -1;
  }
  if (inbound->waiting.empty()) {
    errno = EAGAIN;
    return -1;
  }
  unsigned n = 0;
  for (; n < count && !inbound->waiting.empty(); ++n) {
    const std::string bytes = inbound->waiting.front();
    inbound->waiting.pop_front();
    // Copies without looking at iov_len, so a test must queue only datagrams that fit the batch's
    // buffers; those here have 8 bytes at most.
    std::memcpy(messages[n].msg_hdr.msg_iov->iov_base, bytes.data(), bytes.size());
    messages[n].msg_len = static_cast<unsigned>(bytes.size());
    messages[n].msg_hdr.msg_flags = 0;
    *static_cast<sockaddr_in*>(messages[n].msg_hdr.msg_name) = loopback(4321);
  }
  return static_cast<int>(n);
}

// What the transport's service does with the hooks: it reads until a read
// answers nothing or 256 reads, and the intercept takes the pass's end.
struct Pass {
  std::vector<std::string> datagrams;
  bool ended = false;
  int result = 0;
};
Pass transportPass(BatchedHostSockets& sockets, ENetHost& host, ENetSocket socket) {
  Pass pass;
  for (int read = 0; read < 256; ++read) {
    char buffer[kMaxDatagramBytes];
    ENetBuffer b{buffer, sizeof buffer};
    ENetAddress from{};
    const std::optional<int> got = sockets.receive(socket, from, &b, 1);
    EXPECT_TRUE(got.has_value());
    pass.result = got.value_or(0);
    if (pass.result <= 0) return pass;
    // ENet raises its counters before it asks the intercept, so the end of a pass is counted as a
    // packet at first. takeEndOfPass has to take that back for the total the test compares with
    // the datagrams.
    ++host.totalReceivedPackets;
    host.totalReceivedData += static_cast<enet_uint32>(pass.result);
    ENetEvent event{};
    if (sockets.takeEndOfPass(&host, &event)) {
      // ENet's service returns as soon as the intercept fills in an event of a type other than
      // none. The null peer tells it from a packet that a client sent.
      EXPECT_EQ(event.type, ENET_EVENT_TYPE_RECEIVE);
      EXPECT_EQ(event.peer, nullptr);
      pass.ended = true;
      return pass;
    }
    EXPECT_EQ(from.port, 4321);
    pass.datagrams.emplace_back(buffer, static_cast<std::size_t>(pass.result));
  }
  return pass;
}

TEST(BatchedHostSockets, EachPassEndsBeforeTheTransportsReadLimitAndBetweenBatches) {
  struct Case {
    const char* name;
    std::size_t waiting;
    bool readable;
    std::vector<std::size_t> passes;  // datagrams each pass hands over
    int calls;                        // reads of the socket
  };
  // A pass is three batches of 64, 192 datagrams, and its end is read 193; a fourth batch would
  // use up all 256 reads and leave none for the end. So 600 make 192 three times and 24. The
  // socket is read ten times for them, nine full batches and one of 24, and a batch that comes
  // back short needs no further read. Exactly 64 is full, so a second read must find nothing.
  const std::vector<Case> cases = {
      {"nothing waits", 0, true, {0}, 1},
      {"less than a batch", 10, true, {10}, 1},
      {"exactly a batch: one more read finds nothing", 64, true, {64}, 2},
      {"more than one pass", 600, true, {192, 192, 192, 24}, 10},
      {"a socket not found readable is not read", 5, false, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReceiveKernel fake;
    for (std::size_t i = 0; i < c.waiting; ++i) fake.waiting.push_back(datagram(i));
    inbound = &fake;
    BatchedHostSockets sockets(16, 64, nullptr, &fakeReceiveMany);
    sockets.own(7);
    ENetHost host{};
    sockets.beginService(7, c.readable);
    std::vector<std::string> got;
    std::vector<std::size_t> passes;
    do {
      const Pass pass = transportPass(sockets, host, 7);
      EXPECT_TRUE(pass.ended);
      passes.push_back(pass.datagrams.size());
      got.insert(got.end(), pass.datagrams.begin(), pass.datagrams.end());
    } while (sockets.moreWaiting());
    sockets.endService();
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(sockets.received(), c.readable ? c.waiting : 0);
    EXPECT_EQ(got.size(), c.readable ? c.waiting : 0);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], datagram(i)) << "at " << i;
    // The ends of the passes were never on the wire.
    EXPECT_EQ(host.totalReceivedPackets, c.readable ? c.waiting : 0);
    inbound = nullptr;
  }
}

TEST(BatchedHostSockets, SocketsNotTheLoopsOrNotServicedKeepTheTransportsOwnCalls) {
  FakeReceiveKernel fake;
  fake.waiting.push_back("a");
  inbound = &fake;
  BatchedHostSockets sockets(16, 64, nullptr, &fakeReceiveMany);
  sockets.own(7);
  sockets.own(9);
  char buffer[16];
  ENetBuffer b{buffer, sizeof buffer};
  ENetAddress address{};
  address.host = htonl(INADDR_LOOPBACK);
  address.port = 5;
  EXPECT_FALSE(sockets.receive(7, address, &b, 1)) << "no service is under way";
  sockets.beginService(7, true);
  EXPECT_FALSE(sockets.receive(9, address, &b, 1)) << "another host's socket";
  EXPECT_FALSE(sockets.send(8, address, &b, 1)) << "not a socket of the loop";
  // Sends are taken for an owned socket even while another is being serviced, and the full length
  // is answered at once although the datagram is only held.
  EXPECT_EQ(sockets.send(9, address, &b, 1), std::optional<int>(16));
  EXPECT_EQ(sockets.held(), 1u);
  sockets.endService();
  EXPECT_EQ(fake.calls, 0);
  inbound = nullptr;
}

TEST(BatchedHostSockets, AnEndThatWasNotTakenSwallowsNoLaterDatagram) {
  FakeReceiveKernel fake;
  for (std::size_t i = 0; i < 200; ++i) fake.waiting.push_back(datagram(i));
  inbound = &fake;
  BatchedHostSockets sockets(16, 64, nullptr, &fakeReceiveMany);
  sockets.own(7);
  sockets.beginService(7, true);
  char buffer[64];
  ENetBuffer b{buffer, sizeof buffer};
  ENetAddress from{};
  for (std::size_t i = 0; i < 192; ++i) {
    ASSERT_EQ(sockets.receive(7, from, &b, 1), std::optional<int>(static_cast<int>(datagram(i).size())));
  }
  EXPECT_EQ(sockets.receive(7, from, &b, 1), std::optional<int>(1)) << "the end of the pass";
  // Read by the transport as a datagram of its own, not taken by the intercept.
  EXPECT_EQ(sockets.receive(7, from, &b, 1), std::optional<int>(static_cast<int>(datagram(192).size())));
  ENetHost host{};
  ENetEvent event{};
  // The mark of the end must be gone after the next read. Were it still set, the intercept would
  // take datagram 192, a real one of 5 bytes, for the end and drop it.
  EXPECT_FALSE(sockets.takeEndOfPass(&host, &event));
  EXPECT_EQ(std::string(buffer, datagram(192).size()), datagram(192));
  inbound = nullptr;
}

TEST(BatchedHostSockets, AFailingReadIsTheTransportsSocketError) {
  FakeReceiveKernel fake;
  fake.failWith = ENOMEM;
  inbound = &fake;
  BatchedHostSockets sockets(16, 64, nullptr, &fakeReceiveMany);
  sockets.own(7);
  sockets.beginService(7, true);
  char buffer[16];
  ENetBuffer b{buffer, sizeof buffer};
  ENetAddress from{};
  EXPECT_EQ(sockets.receive(7, from, &b, 1), std::optional<int>(-1));
  // With moreWaiting still true, a caller that loops on it as the pass test does would run against
  // the failing socket for ever.
  EXPECT_FALSE(sockets.moreWaiting());
  inbound = nullptr;
}

// Sends of every host leave through the first socket, in the order made,
// also when more were made than the batch holds.
TEST(BatchedHostSockets, SendsPastAFullBatchLeaveInOrderThroughTheFirstSocket) {
  UdpSocket first, second, receiver;
  // Four places for ten sends: at least six datagrams have to leave during send, before the flush
  // below.
  BatchedHostSockets sockets(4);
  sockets.own(first.fd);
  sockets.own(second.fd);
  ENetAddress to{};
  to.host = htonl(INADDR_LOOPBACK);
  to.port = receiver.port;
  for (std::size_t i = 0; i < 10; ++i) {
    std::string bytes = datagram(i);
    ENetBuffer pieces[2] = {{bytes.data(), 1}, {bytes.data() + 1, bytes.size() - 1}};
    EXPECT_EQ(sockets.send(i % 2 == 0 ? first.fd : second.fd, to, pieces, 2),
              std::optional<int>(static_cast<int>(bytes.size())));
  }
  EXPECT_EQ(sockets.flush().dropped, 0u);
  EXPECT_EQ(sockets.held(), 0u);
  for (std::size_t i = 0; i < 10; ++i) {
    char buffer[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(receiver.fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    ASSERT_GT(n, 0) << "datagram " << i << " did not arrive";
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), datagram(i));
    // Also for the odd ones, which were sent on second: the receiver sees one source port.
    EXPECT_EQ(ntohs(from.sin_port), first.port);
  }
}

}  // namespace
}  // namespace s3d::server
