// A room service for tests: one process plays one device of a match. It
// can be the room's master or not, records every remote call sent, and
// delivers calls sent to all back to this device between frames, as the
// real service does; tests make the other device's calls arrive with
// receive() and its departure with playerLeaves(). Installed while it lives.
#pragma once

#include "platform/net/RoomService.h"

#include <string>
#include <vector>

namespace s3d::testing {

class FakeRoomService final : public RoomService {
 public:
  struct Sent {
    int viewId;
    std::string method;
    RpcTarget target;
    Values arguments;
  };

  explicit FakeRoomService(bool master = true);
  ~FakeRoomService() override;
  FakeRoomService(const FakeRoomService&) = delete;
  FakeRoomService& operator=(const FakeRoomService&) = delete;

  void setMaster(bool master) { master_ = master; }
  // Whether calls sent to all come back to this device (on by default).
  void setLoopback(bool on) { loopback_ = on; }

  const std::vector<Sent>& sent() const { return sent_; }
  int sentCount(const std::string& method) const;
  void clearSent() { sent_.clear(); }
  const std::vector<int>& levelsLoaded() const { return levels_; }

  // The room's two players: the master client is actor 1, the other actor 2.
  int localActor() const { return master_ ? 1 : 2; }
  int otherActor() const { return master_ ? 2 : 1; }

  // The other device's call reaches this one at the start of the next
  // frame; senderActor 0 stands for the other device's actor.
  void receive(int viewId, const std::string& method, const Values& arguments, int senderActor = 0);
  // The other player leaves the room: the room's callbacks hear it now.
  void playerLeaves(const std::string& nickName);

  // RoomService
  bool isConnected() const override { return true; }
  bool isConnectedAndReady() const override { return true; }
  bool connectUsingSettings() override { return true; }
  void disconnect() override { inRoom_ = false; }
  std::string cloudRegion() const override { return "test"; }
  void setAutomaticallySyncScene(bool value) override { sync_ = value; }
  bool automaticallySyncScene() const override { return sync_; }
  void setNickName(const std::string& nickName) override { nickName_ = nickName; }
  std::string nickName() const override { return nickName_; }
  void setGameVersion(const std::string& version) override { version_ = version; }
  std::string gameVersion() const override { return version_; }
  int countOfPlayers() const override { return 2; }
  bool joinRandomRoom() override { return true; }
  bool createRoom(const std::string&, const RoomOptions&) override { return true; }
  bool joinRoom(const std::string&) override { return true; }
  bool leaveRoom(bool) override;
  bool inRoom() const override { return inRoom_; }
  RoomInfo currentRoom() const override;
  std::vector<PlayerInfo> playerListOthers() const override { return others_; }
  void setOthers(std::vector<PlayerInfo> others) { others_ = std::move(others); }
  bool isMasterClient() const override { return master_; }
  std::string seatToken() const override { return inRoom_ ? "a-seat-token" : std::string(); }
  void loadLevel(int buildIndex) override;
  void rpc(int viewId, const std::string& method, RpcTarget target, const Values& arguments) override;

  int leaves() const { return leaves_; }

 private:
  std::vector<PlayerInfo> others_;
  bool master_;
  bool loopback_ = true;
  bool inRoom_ = true;
  bool sync_ = true;
  int leaves_ = 0;
  std::string nickName_ = "tester";
  std::string version_;
  std::vector<Sent> sent_;
  std::vector<int> levels_;
};

}  // namespace s3d::testing
