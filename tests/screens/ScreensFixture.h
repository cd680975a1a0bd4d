// A fixture for the screens: the services as the boot scene makes them
// (services object, save manager, analytics), every scene registered, the
// game's default settings, and helpers that press the scenes' own buttons
// through the user-interface event system, find them by their operation,
// and release keys.
#pragma once

#include "platform/input/Input.h"
#include "platform/net/RoomService.h"
#include "support/ServicesFixture.h"

#include <string>

class GameServiceHandler;
class SaveManager;

namespace s3d {
class Button;
class GameObject;
}  // namespace s3d

namespace s3d::testing {

class ScreensTest : public ServicesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The long-lived objects of the boot scene, awake at once; sign-in done.
  void boot();
  // Loads a scene and runs until its scripts have started.
  void load(const std::string& scene);
  // The topmost active button bound to the operation, or nullptr.
  Button* button(const std::string& operation) const;
  // A press and release of "Fire1" over the button of that operation;
  // false when there is none or something covers it.
  bool click(const std::string& operation);
  // A key pressed in one frame and released in the next.
  void releaseKey(Key key);
  bool shown(const char* objectName) const;

  GameServiceHandler* handler = nullptr;
  SaveManager* save = nullptr;
};

// A room service whose connection a test can see: connected until
// disconnect() is called. Installed while it lives.
class ConnectedRoomService final : public RoomService {
 public:
  ConnectedRoomService();
  ~ConnectedRoomService() override;

  int disconnects = 0;

  bool isConnected() const override { return connected_; }
  bool isConnectedAndReady() const override { return connected_; }
  bool connectUsingSettings() override { return connected_ = true; }
  void disconnect() override {
    connected_ = false;
    ++disconnects;
  }
  std::string cloudRegion() const override { return "test"; }
  void setAutomaticallySyncScene(bool) override {}
  bool automaticallySyncScene() const override { return true; }
  void setNickName(const std::string&) override {}
  std::string nickName() const override { return "tester"; }
  void setGameVersion(const std::string&) override {}
  std::string gameVersion() const override { return "0.0.1"; }
  int countOfPlayers() const override { return 1; }
  bool joinRandomRoom() override { return false; }
  bool createRoom(const std::string&, const RoomOptions&) override { return false; }
  bool joinRoom(const std::string&) override { return false; }
  bool leaveRoom(bool) override { return false; }
  bool inRoom() const override { return false; }
  RoomInfo currentRoom() const override { return {}; }
  std::vector<PlayerInfo> playerListOthers() const override { return {}; }
  bool isMasterClient() const override { return false; }
  void loadLevel(int) override {}
  void rpc(int, const std::string&, RpcTarget, const Values&) override {}

 private:
  bool connected_ = true;
};

}  // namespace s3d::testing
