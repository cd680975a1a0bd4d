// The room directory on Redis: every loop of every server keeps its record
// and its rooms there, and every seat is claimed by a Lua script, so the
// checks and the claim are one step for all servers at once. Each loop has
// a directory object (a connection) of its own, asked on a thread of its
// own (DirectoryQueue.h), so the loop never waits for Redis. While Redis
// cannot be reached every request answers Unavailable at once (a
// reconnection is tried at most once a second, waiting at most 100 ms, and
// a request that gets no answer gives up after 200 ms); the rooms running
// on the loops go on, and once Redis answers again the loops write their
// rooms back.
#pragma once

#include "server/src/RoomDirectory.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace s3d::server {

// Reads "redis://HOST:PORT" (the port defaults to 6379). False, with the
// reason in `error`, for anything else.
bool parseRedisUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& error);

class RedisRoomDirectory final : public RoomDirectory {
 public:
  RedisRoomDirectory(std::string host, std::uint16_t port);
  ~RedisRoomDirectory() override;
  RedisRoomDirectory(const RedisRoomDirectory&) = delete;
  RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

  bool refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) override;
  void dropLoop(const std::string& loopId) override;
  Claim create(const std::string& callerLoop, const RoomRecord& room) override;
  Claim joinByName(const std::string& callerLoop, const std::string& version, const std::string& name) override;
  Claim joinRandom(const std::string& callerLoop, const std::string& version) override;
  Claim locate(const std::string& callerLoop, const std::string& version, const std::string& name) override;
  void update(const RoomRecord& room) override;
  Seat redeem(const std::string& loopId, const std::string& ticket) override;
  bool available() const override { return context_ != nullptr; }
  bool rebuildDue() const override { return rebuild_; }
  bool waitsOnNetwork() const override { return true; }

  // Connects now; false (logged) when Redis does not answer.
  bool connect();

 private:
  enum Script { kJoinByName, kJoinRandom, kCreate, kRedeem, kUpdate, kUpsert, kLocate, kScriptCount };

  bool ready();
  void lost(const char* what);
  // Runs a script; nullptr (the connection dropped, logged) on failure.
  redisReply* run(Script script, const std::vector<std::string>& keys, const std::vector<std::string>& args);
  static std::string roomKey(const std::string& version, const std::string& name);
  Claim claimFrom(redisReply* reply, const std::string& name);

  std::string host_;
  std::uint16_t port_;
  redisContext* context_ = nullptr;
  std::string shas_[kScriptCount];
  std::chrono::steady_clock::time_point lastAttempt_{};
  bool everConnected_ = false;
  bool rebuild_ = true;
  bool warned_ = false;
};

}  // namespace s3d::server
