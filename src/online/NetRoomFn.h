// The one owner of room handling in online play: random matchmaking,
// rooms created with a random or a given name, joining by name, leaving,
// and the level loads of the master client that the other device follows.
// It passes the service's room callbacks on to the screens through four
// static events, and tells them when this device's own connection to the
// service is gone. One lives from the lobby until the main menu disposes of
// it (DestoryNow); a second one destroys its own object.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"
#include "platform/net/RoomService.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

// A room name drawn from the game's random numbers, one a person can read
// out and type ("green-otter-27").
std::string randomRoomName();

class NetRoomFn : public s3d::Script, private s3d::RoomCallbacks {
 public:
  // Shown when the room service refuses a request before asking the
  // server (the last room is still being left).
  static constexpr const char* kTryAgainText = "The game server is busy. Please try again in a moment.";
  using NetErrors = void(std::string errmsg);
  using NetFn = void(std::string roomName);

  static constexpr int kMaxPlayers = 2;
  // A random room name is tried this many times when the name is taken.
  static constexpr int kRandomNameAttempts = 8;
  // The room service's refusal code for a name that is already taken.
  static constexpr int kRoomNameTakenCode = 2;

  // Scene settings.
  bool canDebug = false;
  s3d::Ref<s3d::InputField> logText;
  s3d::Ref<s3d::Text> debugLobbyCount;

  static inline s3d::StaticEvent<std::string> OnRoomError;
  static inline s3d::StaticEvent<std::string> OnRoomCreated;
  static inline s3d::StaticEvent<std::string> OnPlayerEnterRoom;
  static inline s3d::StaticEvent<std::string> OnPlayerExitRoom;
  // This device lost its connection to the room service (the transport's
  // disconnect or time-out); carries the cause. The room is gone with it.
  static inline s3d::StaticEvent<std::string> OnConnectionLost;
  // The other player's link dropped mid-match: its nickname and how many
  // milliseconds its seat is kept; then whether it came back (its nickname
  // again) or not (OnPlayerExitRoom).
  static inline s3d::StaticEvent<std::string, int> OnPlayerAwayFromRoom;
  static inline s3d::StaticEvent<std::string> OnPlayerBackInRoom;
  // This device's link dropped mid-match and the service is coming back to
  // the seat; carries the cause.
  static inline s3d::StaticEvent<std::string> OnLinkInterrupted;
  // A return to a kept seat was refused; carries the text to show.
  static inline s3d::StaticEvent<std::string> OnReturnRefused;
  static constexpr const char* kReturnRefusedText =
      "Your match is no longer kept: it has ended, or the other player did not wait";

  // The match this device came back to, until the board rebuilds it.
  static inline std::optional<s3d::KeptMatch> keptMatch;
  // The main menu's "Return to your match": the lobby asks for the stored
  // seat as soon as it is connected.
  static inline bool returnAsked = false;

  // What the selection and the board show when their connection is lost,
  // before they return to the main menu.
  static constexpr const char* kConnectionLostText = "Lost the connection to the game server";
  // What the selection and the board show while the other player's seat is
  // kept for it, counting down the whole seconds left.
  static std::string awayText(const std::string& name, double secondsLeft);
  // What the board shows while this device comes back to its match.
  static constexpr const char* kComingBackText = "The connection dropped. Coming back to the match...";

  static inline s3d::Ref<NetRoomFn> instance;

  explicit NetRoomFn(s3d::GameObject& owner);

  void StartFindMatch();
  void CreateNewRoom(std::string roomName, bool isMatchMaking);
  void JoinUserToRoom(std::string roomName);
  void DisconnectTheMultiplayer();
  void LoadScene(int sceneIndexVal);
  std::vector<std::string> GetUserNameOnCurrentRoom();
  void LogMessage(const std::string& logMessage);
  void DestoryNow();
  // Back to the seat this device stored (the main menu's way back).
  void ReturnToMatch();
  // The selection of a match opened: its seat is stored, so a program
  // killed there can come back to it from the main menu.
  void beginSelection();
  // A board of the room's match starts: the side that throws first (the
  // first match of a room begins with side 1, each match after it with the
  // side that threw second in the last), and the seat is stored for a
  // return after a drop.
  int beginBoard();
  // The match ended; nothing is left to come back to.
  void matchOver();

  bool isMatchMaking() const { return _isMatchMaking; }

  // Who sent a remote call, as the room knows its players: whether that
  // actor is the room's master client (side 1) or one of its players at all.
  static bool actorIsMasterClient(int actorNumber);
  static bool actorIsInRoom(int actorNumber);

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void OnJoinRandomFailed(int returnCode, const std::string& message) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int returnCode, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int returnCode, const std::string& message) override;
  void OnPlayerEnteredRoom(const s3d::PlayerInfo& player) override;
  void OnPlayerLeftRoom(const s3d::PlayerInfo& player) override;
  void OnDisconnected(const std::string& cause) override;
  void OnRejoinedRoom(const s3d::KeptMatch& match) override;
  void OnRejoinRoomFailed(int returnCode, const std::string& message) override;
  void OnPlayerAway(const s3d::PlayerInfo& player, int msLeft) override;
  void OnPlayerBack(const s3d::PlayerInfo& player) override;
  void OnConnectionInterrupted(const std::string& cause) override;
  std::string GetNewRoomName();
  void refusedAtOnce(const char* what);
  void createRoomNamed(const std::string& name);

  bool _isMatchMaking = false;
  // The room being created has a random name, tried this many times so far.
  bool randomName_ = false;
  int nameAttempts_ = 0;
  // Boards begun in the current room.
  int boardsBegun_ = 0;
};
