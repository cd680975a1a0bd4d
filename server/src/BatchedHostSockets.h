// The sockets of one loop's transport hosts, with their datagrams batched:
// everything the hosts send during a pump leaves in sendmmsg calls at its
// end, and a serviced host reads its socket with recvmmsg.
//
// It also puts the acknowledgements the transport owes into the datagrams
// that carry the replies. The transport's service reads every waiting
// datagram, queues an acknowledgement for each reliable message, sends
// those acknowledgements in a pass of its own and only then hands the
// messages over, so they never ride with the copies the loop sends back. A
// service here reads a batch and then feeds the transport one more
// datagram, the end of the pass, which the host's intercept turns into an
// event: the service returns before its sending pass, the loop handles the
// messages, and the next sending pass (or the pump's flush) sends each peer
// its acknowledgements and its copies together, as the transport itself
// does when both are queued.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "server/src/DatagramBatch.h"
#include "server/src/TransportSocketHooks.h"

namespace s3d::server {

class BatchedHostSockets final : public TransportSocketHooks {
 public:
  // The transport's receive loop reads at most 256 datagrams per service
  // and sends what it owes when it runs out; the end of the pass comes
  // before that.
  static constexpr std::size_t kPerPass = 255;

  explicit BatchedHostSockets(std::size_t sendCapacity = 2048, std::size_t receiveCapacity = 64,
                              OutgoingDatagrams::SendMany sendMany = nullptr,
                              IncomingDatagrams::ReceiveMany receiveMany = nullptr);

  // A socket of the loop's hosts. They all share one port, so any of them
  // sends for all: the batch leaves through the first.
  void own(ENetSocket socket);
  void forgetAll();

  // The socket of the host being serviced, until endService: its receives
  // come from the batch, each pass closed by the end datagram. One the
  // loop's wait did not find readable is not read at all (what came since
  // wakes the next wait), so a host serviced on its timer costs no call.
  void beginService(ENetSocket socket, bool readable);
  void endService();
  // For the host's intercept: true (once) when the datagram the transport
  // just read is the end of the pass; the event then tells the service to
  // return, with no peer.
  bool takeEndOfPass(ENetHost* host, ENetEvent* event);
  // The serviced socket may hold more than the passes so far took (a pass
  // ends with its batches handed over, never inside one).
  bool moreWaiting() const { return more_ || !in_.empty(); }
  // Datagrams the serviced host read since beginService.
  std::size_t received() const { return received_; }

  // Sends what the hosts sent since the last flush; what could not go.
  SendFailures flush();
  std::size_t held() const { return out_.size(); }

  std::optional<int> send(ENetSocket socket, const ENetAddress& to, const ENetBuffer* buffers,
                          std::size_t count) override;
  std::optional<int> receive(ENetSocket socket, ENetAddress& from, ENetBuffer* buffers, std::size_t count) override;

 private:
  bool owns(ENetSocket socket) const;
  void addFailures(const SendFailures& f);

  std::vector<bool> owned_;  // by descriptor
  ENetSocket sendSocket_ = -1;
  ENetSocket servicing_ = -1;
  bool more_ = false;
  bool endPending_ = false;
  std::size_t sincePassEnd_ = 0;
  std::size_t received_ = 0;
  SendFailures failures_;
  OutgoingDatagrams out_;
  IncomingDatagrams in_;
};

}  // namespace s3d::server
