#include "online/UiHandler.h"

#include "online/NetConnect.h"
#include "online/NetRoomFn.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"

using namespace s3d;

namespace {

void show(const Ref<GameObject>& object, bool value) {
  if (object) object->setActive(value);
}

void setText(const Ref<Text>& label, const std::string& text) {
  if (label) label->setText(text);
}

NetRoomFn* rooms() {
  NetRoomFn* r = NetRoomFn::instance.get();
  if (!r) log::error("orvek-- UiHandler: the lobby has no room service (NetRoomFn)");
  return r;
}

}  // namespace

UiHandler::UiHandler(GameObject& owner) : Script(owner) {
  watch_.screen = this;
  registerOperation("OnFindMatchBtn", [this] { OnFindMatchBtn(); });
  registerOperation("OnVsFriendsBtn", [this] { OnVsFriendsBtn(); });
  registerOperation("OnCreateRoomBtn", [this] { OnCreateRoomBtn(); });
  registerOperation("OnJoinRoomBtn", [this] { OnJoinRoomBtn(); });
  registerOperation("OnShowLobbyBtn", [this] { OnShowLobbyBtn(); });
  registerOperation("OnMainMenuBtn", [this] { OnMainMenuBtn(); });
  registerOperation("OnBlockerCloseBtn", [this] { OnBlockerCloseBtn(); });
  registerOperation("ClearErrorText", [this] { ClearErrorText(); });
}

void UiHandler::start() {
  ShowBlocker(true, "Loading...");
  show(_vsFriendPanel, false);
  show(_matchMakingPanel, false);
  show(_friendRoomPanel, false);
  show(_findMatchBtn, false);
  show(_cancelMatchBtn, false);
}

void UiHandler::onEnable() {
  NetConnect::onConnectedToMaster.subscribe(this, &UiHandler::OnConnectedToMaster);
  NetConnect::onConnectionFailed.subscribe(this, &UiHandler::OnConnectionFailed);
  NetRoomFn::OnRoomError.subscribe(this, &UiHandler::OnRoomError);
  NetRoomFn::OnPlayerEnterRoom.subscribe(this, &UiHandler::OnUserEnter);
  NetRoomFn::OnPlayerExitRoom.subscribe(this, &UiHandler::OnUserExit);
  NetRoomFn::OnRoomCreated.subscribe(this, &UiHandler::UpdateRoomName);
  Network::addCallbackTarget(*this, watch_);
}

void UiHandler::onDisable() {
  NetConnect::onConnectedToMaster.unsubscribe(this, &UiHandler::OnConnectedToMaster);
  NetConnect::onConnectionFailed.unsubscribe(this, &UiHandler::OnConnectionFailed);
  NetRoomFn::OnRoomError.unsubscribe(this, &UiHandler::OnRoomError);
  NetRoomFn::OnPlayerEnterRoom.unsubscribe(this, &UiHandler::OnUserEnter);
  NetRoomFn::OnPlayerExitRoom.unsubscribe(this, &UiHandler::OnUserExit);
  NetRoomFn::OnRoomCreated.unsubscribe(this, &UiHandler::UpdateRoomName);
  Network::removeCallbackTarget(watch_);
}

void UiHandler::ShowBlocker(bool val, const std::string& message) {
  show(_blockerObj, val);
  show(_blockerCloseBtn, val);
  setText(_blockerText, message);
}

void UiHandler::OnConnectedToMaster() {
  log::info("orvek-- UiHandler: connected");
  ShowBlocker(false, "Loading...");
  OnShowLobbyBtn();
}

void UiHandler::OnDisconnected(const std::string& cause) {
  // The connection retries on its own (NetConnect); until it is back or
  // given up, the lobby cannot be used.
  log::info("orvek-- UiHandler: the connection is gone ({}); waiting for it", cause);
  starting_ = false;
  ShowBlocker(true, "Loading...");
}

void UiHandler::OnConnectionFailed(std::string cause) {
  log::warn("orvek-- UiHandler: no connection to the game server: {}", cause);
  ShowBlocker(true, "Cannot reach the game server: " + cause);
}

void UiHandler::OnShowLobbyBtn() {
  _isMatchMaking = false;
  starting_ = false;
  if (NetRoomFn* r = rooms()) r->DisconnectTheMultiplayer();
  show(_vsFriendPanel, false);
  show(_friendRoomPanel, false);
  show(_matchMakingPanel, true);
  show(_vsFrndBtn, true);
  show(_findMatchBtn, true);
  show(_cancelMatchBtn, false);
}

void UiHandler::OnFindMatchBtn() {
  _isMatchMaking = true;
  show(_vsFrndBtn, false);
  show(_vsFriendPanel, false);
  show(_findMatchBtn, false);
  show(_cancelMatchBtn, true);
  if (NetRoomFn* r = rooms()) r->StartFindMatch();
}

void UiHandler::OnVsFriendsBtn() {
  _isMatchMaking = false;
  setText(_createdRoomName, "");
  if (_joinRoomName) _joinRoomName->setText("");
  setText(_errorText, "");
  show(_vsFriendPanel, true);
  show(_matchMakingPanel, false);
}

void UiHandler::OnCreateRoomBtn() {
  ShowBlocker(true, "Loading...");
  if (NetRoomFn* r = rooms()) r->CreateNewRoom("", false);
}

void UiHandler::OnJoinRoomBtn() {
  if (NetRoomFn* r = rooms()) r->JoinUserToRoom(_joinRoomName ? _joinRoomName->text() : std::string());
}

void UiHandler::UpdateRoomName(std::string roomName) {
  ShowBlocker(false, "Loading...");
  show(_vsFriendPanel, false);
  show(_friendRoomPanel, true);
  setText(_createdRoomName, roomName);
}

void UiHandler::OnUserEnter(std::string userName) {
  log::info("orvek-- UiHandler: OnUserEnter {}", userName);
  RoomService& service = Network::service();
  if (!_isMatchMaking) {
    if (service.isMasterClient()) {
      setText(_user1Txt, userName);
    } else if (NetRoomFn* r = rooms()) {
      const std::vector<std::string> names = r->GetUserNameOnCurrentRoom();
      setText(_user1Txt, names.size() > 0 ? names[0] : std::string());
      setText(_user2Txt, names.size() > 1 ? names[1] : std::string());
    }
  }
  const RoomInfo room = service.currentRoom();
  if (room.maxPlayers > 0 && room.playerCount >= room.maxPlayers) StartGame();
}

void UiHandler::StartGame() {
  log::info("orvek-- UiHandler: StartGame");
  if (starting_) return;  // the master hears its own entry and the joiner's
  starting_ = true;
  ShowBlocker(true, "Wait...");
  // Both devices load the online selection by its place in the scene table.
  const int selection = SceneManager::buildIndexOf("OnlineSelection");
  if (selection < 0) {
    log::error("UiHandler: the scene table has no \"OnlineSelection\"; the match cannot start");
    return;
  }
  if (NetRoomFn* r = rooms()) r->LoadScene(selection);
}

void UiHandler::OnUserExit(std::string userName) {
  ShowBlocker(true, userName + " Disconnected the game");
  OnShowLobbyBtn();
  log::info("orvek-- UiHandler: {} left the room", userName);
}

void UiHandler::OnRoomError(std::string message) {
  cancelInvoke("ClearErrorText");
  log::info("orvek-- UiHandler: room error: {}", message);
  setText(_errorText, message);
  invoke("ClearErrorText", kErrorSeconds);
}

void UiHandler::ClearErrorText() { setText(_errorText, ""); }

void UiHandler::OnBlockerCloseBtn() {
  // Connected, the lobby is usable again: back to its first state. Without
  // a connection there is nothing to go back to but the main menu.
  log::info("orvek-- UiHandler: the blocker is closed");
  if (!Network::service().isConnected()) {
    OnMainMenuBtn();
    return;
  }
  ShowBlocker(false, "");
  OnShowLobbyBtn();
}

void UiHandler::OnMainMenuBtn() {
  log::info("orvek-- UiHandler: OnMainMenuBtn");
  if (NetRoomFn* r = NetRoomFn::instance.get()) r->DisconnectTheMultiplayer();
  SceneManager::loadScene("StartGame");
}
