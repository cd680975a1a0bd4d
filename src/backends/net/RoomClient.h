// The game's client of the room server, behind RoomService. A worker thread
// owns the transport: it connects, sends what the main thread queued and
// receives; every event is handed to the main thread (MainThread::post) and
// applied there in arrival order, so the scripts' callbacks and remote
// calls arrive between frames, in order. After a level load (our own or the
// master's that we follow) incoming events are held until the new scene has
// started, then delivered in order, so no call reaches a scene that is not
// there yet.
//
// When the configured address is the default local one and no server holds
// its port, the client starts a room server inside this process (listening
// on loopback only) so a second copy of the game on this machine can join.
#pragma once

#include "platform/net/RoomService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace s3d::net {

struct RoomClientConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the server's default port
  // Start a server in this process when the address is the default local
  // one (loopback, localDefaultPort) and nothing holds that port.
  bool embedWhenAbsent = true;
  std::uint16_t localDefaultPort = 0;  // 0: the server's default port
  // Keep-alive and dead-peer timeouts of the connection (milliseconds): a
  // server not heard from for silenceLimitMs is taken for lost; the
  // transport's own time-out is the backstop.
  std::uint32_t pingIntervalMs = 500;
  std::uint32_t silenceLimitMs = 4000;
  std::uint32_t timeoutMinimumMs = 4000;
  std::uint32_t timeoutMaximumMs = 5500;
};

// Reads "HOST:PORT" (or "HOST", keeping the default port). False, with the
// reason in `error`, for anything else.
bool parseServerAddress(std::string_view text, std::string& host, std::uint16_t& port, std::string& error);
std::uint16_t defaultServerPort();

class RoomClient final : public RoomService {
 public:
  explicit RoomClient(RoomClientConfig config = {});
  // Leaves politely (a short wait for the server to hear it), stops the
  // worker and an embedded server, and uninstalls itself if installed.
  ~RoomClient() override;
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // Whether this process serves rooms itself (the embedded default).
  bool servingRooms() const;
  const RoomClientConfig& config() const;

  // RoomService
  bool isConnected() const override;
  bool isConnectedAndReady() const override;
  bool connectUsingSettings() override;
  void disconnect() override;
  std::string cloudRegion() const override;
  void setAutomaticallySyncScene(bool value) override;
  bool automaticallySyncScene() const override;
  void setNickName(const std::string& nickName) override;
  std::string nickName() const override;
  void setGameVersion(const std::string& version) override;
  std::string gameVersion() const override;
  int countOfPlayers() const override;
  bool joinRandomRoom() override;
  bool createRoom(const std::string& name, const RoomOptions& options) override;
  bool joinRoom(const std::string& name) override;
  bool leaveRoom(bool becomeInactive) override;
  bool inRoom() const override;
  RoomInfo currentRoom() const override;
  std::vector<PlayerInfo> playerListOthers() const override;
  bool isMasterClient() const override;
  void loadLevel(int buildIndex) override;
  void rpc(int viewId, const std::string& method, RpcTarget target, const Values& arguments) override;
  std::string seatToken() const override;
  int seatSeconds() const override;
  std::string roomServerAddress() const override;
  bool rejoinRoom(const std::string& roomName, const std::string& seatToken) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace s3d::net
