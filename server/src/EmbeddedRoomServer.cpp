#include "server/src/EmbeddedRoomServer.h"

#include "server/src/RoomLoop.h"

#include <algorithm>
#include <chrono>

namespace s3d::server {

void serveUntil(RoomLoop& loop, const std::atomic<bool>& stop, std::uint32_t waitMs) {
  const auto start = std::chrono::steady_clock::now();
  while (!stop.load(std::memory_order_relaxed)) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loop.pump(now, waitMs);
  }
}

EmbeddedRoomServer::EmbeddedRoomServer() = default;

EmbeddedRoomServer::~EmbeddedRoomServer() { stop(); }

bool EmbeddedRoomServer::start(std::uint16_t port, const std::string& bindAddress, ServerSettings settings) {
  if (running()) return false;
  // The copies of the game on one machine need one small host, not the
  // hundreds of sockets a public server spreads its clients over.
  settings.maxClients = std::min(settings.maxClients, kEmbeddedMaxClients);
  settings.peersPerHost = settings.maxClients;
  auto loop = std::make_unique<RoomLoop>(std::move(settings));
  if (!loop->listen(port, bindAddress)) return false;
  loop_ = std::move(loop);
  port_ = loop_->port();
  stop_ = false;
  thread_ = std::thread([this] { serveUntil(*loop_, stop_); });
  return true;
}

void EmbeddedRoomServer::stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  loop_.reset();
}

}  // namespace s3d::server
