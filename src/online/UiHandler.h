// The online lobby's screen: waits behind "Loading..." until the device is
// connected, then offers a random match or a room for playing against a
// friend (one creates it and reads its name out, the other types it in),
// shows room errors for two seconds, and starts the match once the room
// holds its two players: the master client loads the online selection and
// the other device follows.
//
// The blocker carries a control of its own, so a failed connection, a
// failed creation or the other player's departure never leaves the player
// stuck behind it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/net/RoomService.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <string>

class UiHandler : public s3d::Script {
 public:
  static constexpr float kErrorSeconds = 2.0f;
  // A search for a random opponent gives up after this long (real seconds).
  static constexpr double kSearchTimeoutSeconds = 60;
  static constexpr const char* kNoPlayerFoundText =
      "No player was found. Try again later, or play with a friend.";
  static constexpr const char* kNoServerText =
      "Cannot reach the game server. Check your connection and try again later.";

  // Scene settings.
  s3d::Ref<s3d::GameObject> _findMatchBtn;
  s3d::Ref<s3d::GameObject> _cancelMatchBtn;
  s3d::Ref<s3d::GameObject> _vsFrndBtn;
  s3d::Ref<s3d::Text> _createdRoomName;
  s3d::Ref<s3d::InputField> _joinRoomName;
  s3d::Ref<s3d::Text> _errorText;
  s3d::Ref<s3d::GameObject> _vsFriendPanel;
  s3d::Ref<s3d::GameObject> _matchMakingPanel;
  s3d::Ref<s3d::GameObject> _friendRoomPanel;
  s3d::Ref<s3d::Text> _user1Txt;
  s3d::Ref<s3d::Text> _user2Txt;
  s3d::Ref<s3d::GameObject> _blockerObj;
  s3d::Ref<s3d::Text> _blockerText;
  // The blocker's own way out, shown with it: back to the lobby, or to the
  // main menu when there is no connection.
  s3d::Ref<s3d::GameObject> _blockerCloseBtn;
  // The name the player goes by, remembered from the last visit.
  s3d::Ref<s3d::InputField> _nickNameField;
  // While a random match is sought: what is going on, and for how long.
  s3d::Ref<s3d::Text> _searchText;

  explicit UiHandler(s3d::GameObject& owner);

  void OnFindMatchBtn();
  void OnVsFriendsBtn();
  void OnCreateRoomBtn();
  void OnJoinRoomBtn();
  void OnShowLobbyBtn();
  void OnMainMenuBtn();
  void OnBlockerCloseBtn();

  bool isMatchMaking() const { return _isMatchMaking; }
  bool searching() const { return searching_; }

 protected:
  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  // Hears the connection drop from the room service; the screen's own
  // OnConnectedToMaster is NetConnect's event, raised once the settings
  // are in place.
  struct ConnectionWatch final : s3d::RoomCallbacks {
    UiHandler* screen = nullptr;
    void OnDisconnected(const std::string& cause) override { screen->OnDisconnected(cause); }
  };
  void OnConnectedToMaster();
  void OnDisconnected(const std::string& cause);
  void OnConnectionFailed(std::string cause);
  // The main menu's way back to a kept seat was refused.
  void OnReturnRefused(std::string message);
  void UpdateRoomName(std::string roomName);
  void OnUserEnter(std::string userName);
  void OnUserExit(std::string userName);
  void OnRoomError(std::string message);
  void StartGame();
  void ShowBlocker(bool val, const std::string& message);
  void ClearErrorText();
  // The name field's text becomes the player's name, here and for later
  // visits, when it differs from the one in use.
  void applyNickname();
  void stopSearching();
  void backOut();

  bool _isMatchMaking = false;
  bool starting_ = false;
  bool searching_ = false;
  double searchStartedAt_ = 0;
  ConnectionWatch watch_;
};
