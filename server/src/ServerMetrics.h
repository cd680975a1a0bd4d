// The server's counters for Prometheus: an HTTP endpoint (/metrics) in
// Prometheus' text format, read from each loop's published copy of its
// counters, so scraping never touches a loop's own state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace s3d::server {

class RoomLoop;

class ServerMetrics {
 public:
  // Serves the loops' counters on bindAddress:port (port 0: any free one).
  // The loops must outlive this object.
  ServerMetrics(std::vector<const RoomLoop*> loops);
  ~ServerMetrics();
  ServerMetrics(const ServerMetrics&) = delete;
  ServerMetrics& operator=(const ServerMetrics&) = delete;

  // False (logged) when the port cannot be had.
  bool listen(const std::string& bindAddress, std::uint16_t port);
  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace s3d::server
