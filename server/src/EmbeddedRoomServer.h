// A room server running on its own thread inside another process: the
// game starts one when nothing answers at the default local address, so a
// second copy of the game on the same machine can join it.
#pragma once

#include "server/src/ServerSettings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace s3d::server {

class RoomLoop;

// Clients an embedded server takes at most, all on one transport host.
inline constexpr std::size_t kEmbeddedMaxClients = 256;

class EmbeddedRoomServer {
 public:
  EmbeddedRoomServer();
  ~EmbeddedRoomServer();  // stops the thread
  EmbeddedRoomServer(const EmbeddedRoomServer&) = delete;
  EmbeddedRoomServer& operator=(const EmbeddedRoomServer&) = delete;

  // Listens on the address and starts serving; false (logged) when the
  // port is taken or the server already runs. It serves at most
  // kEmbeddedMaxClients, on one host.
  bool start(std::uint16_t port, const std::string& bindAddress, ServerSettings settings = {});
  void stop();
  bool running() const { return thread_.joinable(); }
  std::uint16_t port() const { return port_; }

 private:
  std::unique_ptr<RoomLoop> loop_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::uint16_t port_ = 0;
};

// Serves a loop on the calling thread with the steady clock until `stop`
// is set; wakes at least every waitMs.
void serveUntil(RoomLoop& loop, const std::atomic<bool>& stop, std::uint32_t waitMs = 5);

}  // namespace s3d::server
