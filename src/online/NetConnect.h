// Makes sure the device is connected to the room service, fixes the client
// settings the rest of online play relies on (the other device follows the
// master's level loads, the nickname, the game version) on every new
// connection, and tells the lobby that rooms can now be used.
//
// A connection that fails or drops is tried again a few times, a second
// apart; when every attempt has failed, onConnectionFailed says why, so the
// lobby can show it with a way back to the main menu instead of waiting
// behind its blocker for ever.
#pragma once

#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"
#include "platform/net/RoomService.h"

#include <string>

class NetConnect : public s3d::Script, private s3d::RoomCallbacks {
 public:
  using NetHanderls = void();
  static constexpr const char* kGameVersion = "0.0.1";
  // Connection attempts before the failure is shown, and the wait between two.
  static constexpr int kConnectAttempts = 3;
  static constexpr float kRetryDelaySeconds = 1.0f;

  // Connected, with the client settings in place.
  static inline s3d::StaticEvent<> onConnectedToMaster;
  // Every attempt failed, or the connection dropped and could not be made
  // again; carries the last cause.
  static inline s3d::StaticEvent<std::string> onConnectionFailed;

  explicit NetConnect(s3d::GameObject& owner);

  int attemptsMade() const { return attempts_; }

 protected:
  void start() override;
  void onDestroy() override;

 private:
  void OnConnectedToMaster() override;
  void OnDisconnected(const std::string& cause) override;
  void connectNow();
  std::string getRandUserName();

  int attempts_ = 0;
  bool connectedOnce_ = false;
};
