// Where the transport's datagrams enter and leave the process: a loop can
// take the sends and receives of its own sockets, on its own thread, to
// batch them. Every other socket keeps the transport's own calls.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <optional>

namespace s3d::server {

class TransportSocketHooks {
 public:
  virtual ~TransportSocketHooks() = default;
  // Each answers nothing for a socket that is not its own (the transport's
  // own call then runs), else what the transport's call would: bytes sent
  // or received, 0 for none, -1 for an error.
  virtual std::optional<int> send(ENetSocket socket, const ENetAddress& to, const ENetBuffer* buffers,
                                  std::size_t count) = 0;
  virtual std::optional<int> receive(ENetSocket socket, ENetAddress& from, ENetBuffer* buffers, std::size_t count) = 0;
};

// Routes this thread's transport sockets through the hooks while it lives;
// the one in place before comes back after.
class TransportSocketHooksInstalled {
 public:
  explicit TransportSocketHooksInstalled(TransportSocketHooks& hooks);
  ~TransportSocketHooksInstalled();
  TransportSocketHooksInstalled(const TransportSocketHooksInstalled&) = delete;
  TransportSocketHooksInstalled& operator=(const TransportSocketHooksInstalled&) = delete;

 private:
  TransportSocketHooks* previous_;
};

// The transport's own calls, for what the hooks pass on.
int transportSocketSend(ENetSocket socket, const ENetAddress* to, const ENetBuffer* buffers, std::size_t count);
int transportSocketReceive(ENetSocket socket, ENetAddress* from, ENetBuffer* buffers, std::size_t count);

}  // namespace s3d::server
