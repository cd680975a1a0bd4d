// The transport (ENet 1.3, the system's shared libenet) sends and receives
// every datagram through its exported enet_socket_send and
// enet_socket_receive, and calls both through its procedure linkage table
// (objdump -d libenet.so.7: `call enet_socket_send@plt` in the send pass,
// `call enet_socket_receive@plt` in enet_host_service; readelf -r: both are
// R_X86_64_JUMP_SLOT relocations, and the library is not linked
// -Bsymbolic). The definitions below, in the program, therefore take the
// library's own calls, as a program's malloc takes the C library's. They
// change nothing on the wire: a socket a loop has not claimed on this
// thread goes to the library's own functions (found past this program with
// dlsym(RTLD_NEXT)), and a loop that claims one sends the very bytes the
// transport built, to the same address, from the same port.
#include "server/src/TransportSocketHooks.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace s3d::server {
namespace {

thread_local TransportSocketHooks* installed = nullptr;

using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// The library's own definition of a symbol this program also defines.
void* libraryOwn(const char* name) {
  void* function = ::dlsym(RTLD_NEXT, name);
  if (function == nullptr) {
    // Only a transport linked into the program itself would lack it, and
    // then these definitions would not have linked.
    std::fprintf(stderr, "snakes3d: the transport's %s is not found (%s)\n", name, ::dlerror());
    std::abort();
  }
  return function;
}

}  // namespace

TransportSocketHooksInstalled::TransportSocketHooksInstalled(TransportSocketHooks& hooks) : previous_(installed) {
  installed = &hooks;
}
TransportSocketHooksInstalled::~TransportSocketHooksInstalled() { installed = previous_; }

int transportSocketSend(ENetSocket socket, const ENetAddress* to, const ENetBuffer* buffers, std::size_t count) {
  static const auto own = reinterpret_cast<SendFunction>(libraryOwn("enet_socket_send"));
  return own(socket, to, buffers, count);
}

int transportSocketReceive(ENetSocket socket, ENetAddress* from, ENetBuffer* buffers, std::size_t count) {
  static const auto own = reinterpret_cast<ReceiveFunction>(libraryOwn("enet_socket_receive"));
  return own(socket, from, buffers, count);
}

}  // namespace s3d::server

extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
  if (s3d::server::TransportSocketHooks* hooks = s3d::server::installed; hooks != nullptr && address != nullptr) {
    if (const std::optional<int> sent = hooks->send(socket, *address, buffers, bufferCount)) return *sent;
  }
  return s3d::server::transportSocketSend(socket, address, buffers, bufferCount);
}

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  if (s3d::server::TransportSocketHooks* hooks = s3d::server::installed; hooks != nullptr && address != nullptr) {
    if (const std::optional<int> got = hooks->receive(socket, *address, buffers, bufferCount)) return *got;
  }
  return s3d::server::transportSocketReceive(socket, address, buffers, bufferCount);
}
