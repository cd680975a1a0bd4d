// The room-based realtime networking service as the game's scripts see it:
// a connection to a matchmaking server, rooms of players with a master
// client, level loads that the other device follows, and remote calls by
// method name between the same scene objects on every device of a room.
// The service's events reach the scripts on the main thread, between
// frames, through RoomCallbacks.
#pragma once

#include "platform/core/Value.h"

#include <string>
#include <vector>

namespace s3d {

enum class RpcTarget { All, Others };

struct RoomOptions {
  bool isOpen = true;
  bool isVisible = true;
  int maxPlayers = 2;
};

struct PlayerInfo {
  int actorNumber = 0;
  std::string nickName;
  bool isMasterClient = false;
  bool isLocal = false;
};

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  std::vector<PlayerInfo> players;  // in the room's player-table order
};

// What the service kept of a match this device's player dropped out of,
// handed over when the player comes back to its seat: every die value in
// order, whose throw comes next, who began, both sides' characters and
// names, and how far the last move's hand-over had come.
struct KeptMatch {
  std::vector<int> values;
  int sideToMove = 1;  // 1: the master client's side
  int firstSide = 1;
  int characters[2] = {-1, -1};  // side 1's and side 2's; -1: none announced
  std::string names[2];
  bool handingOver = false;  // the last value's move is not over on both devices
  int reports = 0;           // end-of-move reports of it the service has
  bool reportedByYou = false;
  int buildIndex = -1;  // the level the match is played in
};

// The service's events. Scripts that want them implement this interface and
// register with Network::addCallbackTarget; every method has a default
// that does nothing.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(const std::string& /*cause*/) {}
  virtual void OnJoinRandomFailed(int /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const PlayerInfo& /*player*/) {}
  virtual void OnPlayerLeftRoom(const PlayerInfo& /*player*/) {}
  virtual void OnMasterClientSwitched(const PlayerInfo& /*newMaster*/) {}
  // Back in a kept seat (rejoinRoom, or the service's own return after a
  // lost link); the match's level load follows.
  virtual void OnRejoinedRoom(const KeptMatch& /*match*/) {}
  virtual void OnRejoinRoomFailed(int /*returnCode*/, const std::string& /*message*/) {}
  // Another player's link dropped mid-match; its seat is kept msLeft.
  virtual void OnPlayerAway(const PlayerInfo& /*player*/, int /*msLeft*/) {}
  virtual void OnPlayerBack(const PlayerInfo& /*player*/) {}
  // This device's link dropped mid-match; the service is trying to come
  // back to the seat (OnRejoinedRoom, or OnDisconnected when it cannot).
  virtual void OnConnectionInterrupted(const std::string& /*cause*/) {}
};

class RoomService {
 public:
  virtual ~RoomService() = default;

  // Connection and client settings.
  virtual bool isConnected() const = 0;
  virtual bool isConnectedAndReady() const = 0;
  // Connects with the stored connection settings; OnConnectedToMaster follows.
  virtual bool connectUsingSettings() = 0;
  virtual void disconnect() = 0;
  virtual std::string cloudRegion() const = 0;
  virtual void setAutomaticallySyncScene(bool value) = 0;
  virtual bool automaticallySyncScene() const = 0;
  virtual void setNickName(const std::string& nickName) = 0;
  virtual std::string nickName() const = 0;
  virtual void setGameVersion(const std::string& version) = 0;
  virtual std::string gameVersion() const = 0;
  // Players on the whole service (for a diagnostic count).
  virtual int countOfPlayers() const = 0;

  // Rooms.
  virtual bool joinRandomRoom() = 0;
  virtual bool createRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual bool joinRoom(const std::string& name) = 0;
  virtual bool leaveRoom(bool becomeInactive) = 0;
  virtual bool inRoom() const = 0;
  virtual RoomInfo currentRoom() const = 0;
  virtual std::vector<PlayerInfo> playerListOthers() const = 0;
  virtual bool isMasterClient() const = 0;

  // Loads a level by build index here; with scene synchronisation on, the
  // master client's load is followed by the other devices.
  virtual void loadLevel(int buildIndex) = 0;

  // Sends a remote call through the scene object with this view id.
  virtual void rpc(int viewId, const std::string& method, RpcTarget target, const Values& arguments) = 0;

  // Coming back to a match after a drop. The seat's token is the player's
  // proof of its seat: a secret the device keeps, never shown or logged.
  // Empty, and 0 seconds, when the service keeps no seats.
  virtual std::string seatToken() const { return {}; }
  virtual int seatSeconds() const { return 0; }
  // "HOST:PORT" of the server the room lives on (where to come back to).
  virtual std::string roomServerAddress() const { return {}; }
  // From a connected device out of any room: back to the seat kept in that
  // room; OnRejoinedRoom or OnRejoinRoomFailed follows.
  virtual bool rejoinRoom(const std::string& /*roomName*/, const std::string& /*seatToken*/) { return false; }
};

}  // namespace s3d
