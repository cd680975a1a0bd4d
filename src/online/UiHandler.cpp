#include "online/UiHandler.h"

#include "online/NetConnect.h"
#include "online/NetRoomFn.h"
#include "online/PlayerNickname.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"

#include <cctype>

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

// A room name as a friend types it from hearing it: the ends trimmed, and
// "Green Otter 27" read as the "green-otter-27" that was shown. A name
// without spaces is passed on as typed.
std::string typedRoomName(const std::string& typed) {
  const auto first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = typed.find_last_not_of(" \t");
  std::string name = typed.substr(first, last - first + 1);
  if (name.find(' ') == std::string::npos) return name;
  std::string shaped;
  for (char c : name) {
    if (c == ' ' || c == '-') {
      if (!shaped.empty() && shaped.back() != '-') shaped.push_back('-');
    } else {
      shaped.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return shaped;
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
  NetRoomFn::OnReturnRefused.subscribe(this, &UiHandler::OnReturnRefused);
  Network::addCallbackTarget(*this, watch_);
}

void UiHandler::onDisable() {
  NetConnect::onConnectedToMaster.unsubscribe(this, &UiHandler::OnConnectedToMaster);
  NetConnect::onConnectionFailed.unsubscribe(this, &UiHandler::OnConnectionFailed);
  NetRoomFn::OnRoomError.unsubscribe(this, &UiHandler::OnRoomError);
  NetRoomFn::OnPlayerEnterRoom.unsubscribe(this, &UiHandler::OnUserEnter);
  NetRoomFn::OnPlayerExitRoom.unsubscribe(this, &UiHandler::OnUserExit);
  NetRoomFn::OnRoomCreated.unsubscribe(this, &UiHandler::UpdateRoomName);
  NetRoomFn::OnReturnRefused.unsubscribe(this, &UiHandler::OnReturnRefused);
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
  // The player sees the name the other player will see, and may change it.
  if (InputField* field = _nickNameField.get(); field && field->text().empty()) {
    field->setText(Network::service().nickName());
  }
  if (NetRoomFn* r = rooms(); r && NetRoomFn::returnAsked) {
    // The main menu's "Return to your match": the room's level load follows
    // the seat, or the refusal is shown.
    starting_ = true;
    ShowBlocker(true, "Returning to your match...");
    show(_matchMakingPanel, false);
    r->ReturnToMatch();
    return;
  }
  OnShowLobbyBtn();
}

void UiHandler::OnReturnRefused(std::string message) {
  log::info("orvek-- UiHandler: the way back to the match was refused");
  OnShowLobbyBtn();
  ShowBlocker(true, message);
}

void UiHandler::applyNickname() {
  InputField* field = _nickNameField.get();
  if (!field) return;
  const std::string name = playerNickname::clean(field->text());
  RoomService& service = Network::service();
  if (name.empty()) {
    // An emptied field keeps the name in use.
    field->setText(service.nickName());
    return;
  }
  field->setText(name);
  if (name == service.nickName()) return;
  log::info("orvek-- UiHandler: the player now goes by \"{}\"", name);
  playerNickname::remember(name);
  service.setNickName(name);
}

void UiHandler::update() {
  if (Input::getKeyUp(Key::Escape)) backOut();
  if (!searching_) return;
  const double waited = Time::unscaledTime() - searchStartedAt_;
  if (waited >= kSearchTimeoutSeconds) {
    log::info("orvek-- UiHandler: no player found within {} s; the search ends", kSearchTimeoutSeconds);
    OnShowLobbyBtn();
    ShowBlocker(true, kNoPlayerFoundText);
    return;
  }
  setText(_searchText, "Searching for a player... " + std::to_string(static_cast<int>(waited)) + " s");
}

void UiHandler::backOut() {
  // The back key goes one step back, as the screen's own controls would:
  // out of the blocker (when it offers a way out), out of a search or a
  // friend's panel to the lobby's first state, and from there to the menu.
  if (_blockerObj && _blockerObj->activeSelf()) {
    if (_blockerCloseBtn && _blockerCloseBtn->activeSelf()) OnBlockerCloseBtn();
    return;
  }
  const bool firstState = _matchMakingPanel && _matchMakingPanel->activeSelf() && !searching_;
  if (firstState) {
    OnMainMenuBtn();
  } else {
    OnShowLobbyBtn();
  }
}

void UiHandler::stopSearching() {
  searching_ = false;
  setText(_searchText, "");
}

void UiHandler::OnDisconnected(const std::string& cause) {
  // The connection retries on its own (NetConnect); until it is back or
  // given up, the lobby cannot be used.
  log::info("orvek-- UiHandler: the connection is gone ({}); waiting for it", cause);
  starting_ = false;
  ShowBlocker(true, "Loading...");
}

void UiHandler::OnConnectionFailed(std::string cause) {
  // Where the server is and why it failed belong in the log, not on the
  // player's screen.
  log::warn("orvek-- UiHandler: no connection to the game server: {}", cause);
  ShowBlocker(true, kNoServerText);
}

void UiHandler::OnShowLobbyBtn() {
  _isMatchMaking = false;
  starting_ = false;
  stopSearching();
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
  applyNickname();
  searching_ = true;
  searchStartedAt_ = Time::unscaledTime();
  setText(_searchText, "Searching for a player... 0 s");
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
  applyNickname();
  ShowBlocker(true, "Loading...");
  if (NetRoomFn* r = rooms()) r->CreateNewRoom("", false);
}

void UiHandler::OnJoinRoomBtn() {
  applyNickname();
  if (NetRoomFn* r = rooms()) r->JoinUserToRoom(typedRoomName(_joinRoomName ? _joinRoomName->text() : std::string()));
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
  stopSearching();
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
  // A failed search is over: back to the first state, with the reason.
  if (searching_) OnShowLobbyBtn();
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
