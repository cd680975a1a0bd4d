/*
 * Sends room requests to the service and turns its later callbacks into static events for the
 * screens. A request that returns false gets no callback, so it raises an error at once.
 * _isMatchMaking, set before each request goes out, decides how the answers are read: whether a
 * failed random join opens a room, and whether a new room's name is announced. Alongside, the kept
 * seat is stored when a selection, a board or a return begins, and forgotten when the match ends,
 * is left or is lost.
 */
#include "online/NetRoomFn.h"

#include "board/GameConfi.h"
#include "online/KeptSeat.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"

#include <cmath>
#include <iterator>

using namespace s3d;

NetRoomFn::NetRoomFn(GameObject& owner) : Script(owner) {}

void NetRoomFn::awake() {
  LogMessage("test");
  // The first copy claims instance, outlives scene loads and is the one registered for callbacks.
  // A later copy, such as one from reloading the lobby, destroys its object before it registers.
  if (!instance) {
    instance = this;
    dontDestroyOnLoad(gameObject());
    if (logText && debugLobbyCount) {
      logText->gameObject().setActive(canDebug);
      debugLobbyCount->gameObject().setActive(canDebug);
    }
    Network::addCallbackTarget(*this, *this);
  } else if (instance.get() != this) {
    LogMessage("a room service already lives; this copy goes");
    destroy(gameObject());
  }
}

void NetRoomFn::onDestroy() {
  // A surplus copy also comes through here, but it was never registered, so only the living
  // instance takes itself off the list.
  if (instance.get() == this) Network::removeCallbackTarget(*this);
}

void NetRoomFn::update() {
  if (canDebug && debugLobbyCount && Network::service().isConnected()) {
    debugLobbyCount->setText(std::to_string(Network::service().countOfPlayers()));
  }
}

void NetRoomFn::LogMessage(const std::string& logMessage) {
  if (logText) logText->setText(logText->text() + "\n" + logMessage);
  log::debug("*Orvek**{}", logMessage);
}

void NetRoomFn::StartFindMatch() {
  LogMessage("StartFindMatch region " + Network::service().cloudRegion());
  _isMatchMaking = true;
  if (!Network::service().joinRandomRoom()) refusedAtOnce("join a random room");
}

void NetRoomFn::refusedAtOnce(const char* what) {
  // The client refused before asking the server (still leaving the last
  // room, not connected): no callback will come, so the screen is told.
  LogMessage(std::string("the room service refused to ") + what + " at once");
  OnRoomError.raise(kTryAgainText);
}

void NetRoomFn::OnJoinRandomFailed(int /*returnCode*/, const std::string& message) {
  LogMessage("OnJoinRandomFailed " + message);
  // While matchmaking, a failed random join is no error: this device opens a visible room of its
  // own, which another player's random join can then find.
  if (_isMatchMaking) {
    CreateNewRoom("", true);
  } else {
    OnRoomError.raise(message);
  }
}

void NetRoomFn::CreateNewRoom(std::string roomName, bool isMatchMaking) {
  LogMessage("CreateNewRoom");
  if (!Network::service().isConnected()) return;
  _isMatchMaking = isMatchMaking;
  // Remembered for OnCreateRoomFailed: a drawn name may be replaced when taken, but a name the
  // caller gave may not, so its refusal goes to the screen.
  randomName_ = roomName.empty();
  nameAttempts_ = 0;
  createRoomNamed(randomName_ ? GetNewRoomName() : roomName);
}

void NetRoomFn::createRoomNamed(const std::string& name) {
  // The first try counts too, so with a limit of 8 a taken name is redrawn at most seven times.
  ++nameAttempts_;
  LogMessage("CreateNewRoom name " + name);
  RoomOptions options;
  options.isOpen = true;
  options.isVisible = true;
  options.maxPlayers = kMaxPlayers;
  if (!Network::service().createRoom(name, options)) refusedAtOnce("create a room");
}

std::string NetRoomFn::GetNewRoomName() { return randomRoomName(); }

std::string randomRoomName() {
  // A name one player can read out and the other type in: two plain words
  // and a number ("green-otter-27"), some thirty thousand of them, so that
  // a name is seldom taken while rooms wait.
  static constexpr const char* kColours[] = {"red",  "blue", "green", "gold",  "pink", "grey",  "black",
                                             "white", "brown", "purple", "orange", "silver"};
  static constexpr const char* kAnimals[] = {"otter", "tiger", "panda", "eagle", "whale", "fox",    "horse",
                                             "koala", "zebra", "camel", "moose", "robin",  "shark", "llama",
                                             "bison", "gecko", "heron", "lemur", "raven",  "seal",  "wolf",
                                             "yak",   "lion",  "goat",  "crab",  "frog",   "owl",   "bear"};
  // The upper bound of the draw has to be exclusive, as an index equal to the table's size would
  // read past its end.
  const auto colour = kColours[Random::range(0, static_cast<int>(std::size(kColours)))];
  const auto animal = kAnimals[Random::range(0, static_cast<int>(std::size(kAnimals)))];
  // With 12 colours, 28 animals and the numbers 10 to 99 this gives 12 * 28 * 90 = 30240 names.
  return std::string(colour) + "-" + animal + "-" + std::to_string(Random::range(10, 100));
}

void NetRoomFn::OnCreatedRoom() {
  const RoomInfo room = Network::service().currentRoom();
  LogMessage("OnCreatedRoom " + room.name + " players " + std::to_string(room.playerCount));
  // In matchmaking nobody has to type the name, so only a room made for a friend is announced.
  if (!_isMatchMaking) OnRoomCreated.raise(room.name);
}

void NetRoomFn::OnCreateRoomFailed(int returnCode, const std::string& message) {
  LogMessage("OnCreateRoomFailed " + message);
  // A drawn name may be taken by a waiting room: another draw is tried a
  // bounded number of times.
  if (randomName_ && returnCode == kRoomNameTakenCode && nameAttempts_ < kRandomNameAttempts) {
    log::info("*Orvek**the random room name is taken; drawing another ({} of {})", nameAttempts_ + 1,
              kRandomNameAttempts);
    // Goes straight to createRoomNamed, because CreateNewRoom would set nameAttempts_ back to 0
    // and the limit would never be reached.
    createRoomNamed(GetNewRoomName());
    return;
  }
  OnRoomError.raise(message);
}

void NetRoomFn::JoinUserToRoom(std::string roomName) {
  LogMessage("JoinUserToRoom " + roomName);
  if (roomName.empty()) {
    OnRoomError.raise("Enter Room Id");
    return;
  }
  _isMatchMaking = false;
  if (!Network::service().joinRoom(roomName)) refusedAtOnce("join a room");
}

void NetRoomFn::OnJoinedRoom() {
  LogMessage("OnJoinedRoom");
  // A new room starts its count afresh, so its first board gives side 1 the first throw.
  boardsBegun_ = 0;
  // This device's own entry is raised like the other player's, so a listener hears both through
  // one event and must expect its own nickname.
  OnPlayerEnterRoom.raise(Network::service().nickName());
}

void NetRoomFn::OnJoinRoomFailed(int /*returnCode*/, const std::string& message) {
  LogMessage("OnJoinRoomFailed " + message);
  OnRoomError.raise(message);
}

void NetRoomFn::OnPlayerEnteredRoom(const PlayerInfo& player) {
  const RoomInfo room = Network::service().currentRoom();
  LogMessage("OnPlayerEnteredRoom " + room.name + " " + player.nickName + " " + std::to_string(room.playerCount));
  OnPlayerEnterRoom.raise(player.nickName);
}

void NetRoomFn::OnPlayerLeftRoom(const PlayerInfo& player) {
  LogMessage("OnPlayerLeftRoom " + player.nickName);
  OnPlayerExitRoom.raise(player.nickName);
}

void NetRoomFn::OnDisconnected(const std::string& cause) {
  // Only the main menu disconnects on purpose (DestoryNow), and it destroys
  // this object in the same frame, before the disconnect is reported:
  // whatever arrives here is a loss (or, in the lobby, a failed attempt
  // that NetConnect makes again).
  log::info("*Orvek**no connection to the room service: {}", cause);
  // A drop that can still be mended arrives at OnConnectionInterrupted, which leaves the seat
  // stored; here the room is gone, so the seat goes too.
  keptSeat::forget();
  OnConnectionLost.raise(cause);
}

void NetRoomFn::OnConnectionInterrupted(const std::string& cause) {
  log::info("*Orvek**the link dropped mid-match ({}); coming back to it", cause);
  OnLinkInterrupted.raise(cause);
}

void NetRoomFn::ReturnToMatch() {
  // Cleared before anything can fail, so that a refused return is not asked for again at the next
  // connection.
  returnAsked = false;
  const std::optional<keptSeat::Seat> seat = keptSeat::load();
  if (!seat) {
    LogMessage("ReturnToMatch: no seat is stored");
    OnReturnRefused.raise(kReturnRefusedText);
    return;
  }
  LogMessage("ReturnToMatch " + seat->room);
  _isMatchMaking = false;
  if (!Network::service().rejoinRoom(seat->room, seat->token)) refusedAtOnce("come back to a match");
}

void NetRoomFn::OnRejoinedRoom(const KeptMatch& match) {
  LogMessage("OnRejoinedRoom " + Network::service().currentRoom().name + " after " +
             std::to_string(match.values.size()) + " die values");
  // The match as it stands, for the board that the level load brings.
  GameConfi::isMultiplayerGame = true;
  // The number comes from the service: one outside the character range is skipped and the earlier
  // choice stays, rather than being cast to a character that does not exist.
  if (match.characters[0] >= 0 && match.characters[0] < GameConfi::kCharacterCount) {
    GameConfi::charPlayer1 = static_cast<GameConfi::GameChars>(match.characters[0]);
  }
  if (match.characters[1] >= 0 && match.characters[1] < GameConfi::kCharacterCount) {
    GameConfi::charPlayer2 = static_cast<GameConfi::GameChars>(match.characters[1]);
  }
  // Only odd or even matters to beginBoard, so the count is rebuilt from who threw first in the
  // kept match. If that was side 1, the count is 1 and the next board begins with side 2; if side
  // 2, it is 2 and the next begins with side 1.
  boardsBegun_ = match.firstSide == 2 ? 2 : 1;
  keptMatch = match;
  // Every return brings a new token; the one that brought it is spent.
  keptSeat::store(Network::service().currentRoom().name, Network::service().seatToken());
}

void NetRoomFn::OnRejoinRoomFailed(int /*returnCode*/, const std::string& message) {
  LogMessage("OnRejoinRoomFailed " + message);
  // A refused seat is dropped, so that it is not offered again.
  keptSeat::forget();
  OnReturnRefused.raise(kReturnRefusedText);
}

std::string NetRoomFn::awayText(const std::string& name, double secondsLeft) {
  // Rounded up, so 0.2 seconds left still shows 1 and 0 appears only when the time has run out; a
  // negative rest shows 0 as well.
  return "Waiting for " + name + " to come back (" + std::to_string(static_cast<int>(std::ceil(std::max(0.0, secondsLeft)))) + ")";
}

void NetRoomFn::OnPlayerAway(const PlayerInfo& player, int msLeft) {
  LogMessage("OnPlayerAway " + player.nickName);
  OnPlayerAwayFromRoom.raise(player.nickName, msLeft);
}

void NetRoomFn::OnPlayerBack(const PlayerInfo& player) {
  LogMessage("OnPlayerBack " + player.nickName);
  OnPlayerBackInRoom.raise(player.nickName);
}

void NetRoomFn::beginSelection() {
  keptSeat::store(Network::service().currentRoom().name, Network::service().seatToken());
}

int NetRoomFn::beginBoard() {
  // Storing again renews the time, so the hour that keptSeat::load allows runs from the latest
  // board and not from the selection.
  keptSeat::store(Network::service().currentRoom().name, Network::service().seatToken());
  // The count is read before it goes up: 0 gives side 1, 1 gives side 2, 2 gives side 1 again.
  return boardsBegun_++ % 2 == 0 ? 1 : 2;
}

void NetRoomFn::matchOver() { keptSeat::forget(); }

void NetRoomFn::DisconnectTheMultiplayer() {
  LogMessage("DisconnectTheMultiplayer");
  // Leaving on purpose gives up the seat even when no room is held any more, so this stands
  // outside the inRoom test.
  keptSeat::forget();
  if (Network::service().inRoom()) Network::service().leaveRoom(true);
}

void NetRoomFn::LoadScene(int sceneIndexVal) {
  LogMessage("LoadScene " + std::to_string(sceneIndexVal));
  // On the other device this does nothing but log; it follows the master's load through the scene
  // syncing that NetConnect switches on.
  if (Network::service().isMasterClient()) Network::service().loadLevel(sceneIndexVal);
}

std::vector<std::string> NetRoomFn::GetUserNameOnCurrentRoom() {
  std::vector<std::string> names;
  for (const PlayerInfo& player : Network::service().currentRoom().players) {
    LogMessage("player " + player.nickName);
    names.push_back(player.nickName);
  }
  return names;
}

void NetRoomFn::DestoryNow() {
  LogMessage("DestoryNow");
  keptSeat::forget();
  Network::service().disconnect();
  // The object outlives scene loads, so it has to be destroyed explicitly here.
  destroy(gameObject());
}

bool NetRoomFn::actorIsMasterClient(int actorNumber) {
  for (const PlayerInfo& player : Network::service().currentRoom().players) {
    if (player.actorNumber == actorNumber) return player.isMasterClient;
  }
  // An actor who is not in the room also gives false; use actorIsInRoom to tell a stranger from
  // the second player.
  return false;
}

bool NetRoomFn::actorIsInRoom(int actorNumber) {
  for (const PlayerInfo& player : Network::service().currentRoom().players) {
    if (player.actorNumber == actorNumber) return true;
  }
  return false;
}
