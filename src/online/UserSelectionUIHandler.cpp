/*
 * Keeps one pair of character choices the same on two devices. start() sets up the pair and
 * announces this device's side. From then on a tap goes from update() through UpadteUserById() out
 * to the room, and GameConfi::charPlayer1 and charPlayer2 change when the call comes back in
 * RPC_UpdateUserSelection(), on the sending device too. Ready presses make the same round trip and
 * are counted per actor until the second one loads the board. Room events drive the blocker beside
 * this: a dropped link starts a countdown, a return clears it, and a departure or lost connection
 * schedules the exit.
 */
#include "online/UserSelectionUIHandler.h"

#include "online/MultiPlayerCharInfo.h"
#include "online/NetRoomFn.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace s3d;

UserSelectionUIHandler::UserSelectionUIHandler(GameObject& owner) : Script(owner) {
  // The names are the link between a call and its method: invoke(), invokeRealtime() and
  // cancelInvoke() below find ExitMultiplayerGame and showAwayCountDown by these strings, and
  // pv->RPC() names the two remotes. Renaming one means changing its callers' strings as well.
  registerOperation("OnStartGameBtn", [this] { OnStartGameBtn(); });
  registerOperation("OnExitBtn", [this] { OnExitBtn(); });
  registerOperation("ExitMultiplayerGame", [this] { ExitMultiplayerGame(); });
  registerRemote("RPC_UpdateUserSelection", &UserSelectionUIHandler::RPC_UpdateUserSelection);
  registerRemote("RPC_PlayerReady", &UserSelectionUIHandler::RPC_PlayerReady);
  registerOperation("showAwayCountDown", [this] { showAwayCountDown(); });
}

void UserSelectionUIHandler::start() {
  playerReadyCount = 0;
  readyActors_.clear();
  readySent_ = false;
  awayUntil_ = 0;
  // A device that came back to a match dropped during the selection finds
  // both sides' choices as they were made, not the first ones.
  std::optional<KeptMatch> kept;
  // A kept match is taken when it belongs to this scene; one kept for another scene stays where it
  // is. The exchange empties the slot, so a later visit starts with the first characters again.
  if (NetRoomFn::keptMatch && NetRoomFn::keptMatch->buildIndex == SceneManager::buildIndexOf("OnlineSelection")) {
    kept = std::exchange(NetRoomFn::keptMatch, std::nullopt);
  }
  // The first characters go in before the kept ones, so a kept value outside the character range
  // leaves its side with a valid choice.
  GameConfi::charPlayer1 = GameConfi::GameChars::Spider;
  GameConfi::charPlayer2 = GameConfi::GameChars::Minotaur;
  if (kept) {
    const int first = kept->characters[0], second = kept->characters[1];
    auto valid = [](int c) { return c >= 0 && c < GameConfi::kCharacterCount; };
    if (valid(first)) GameConfi::charPlayer1 = static_cast<GameConfi::GameChars>(first);
    if (valid(second) && second != static_cast<int>(GameConfi::charPlayer1)) {
      GameConfi::charPlayer2 = static_cast<GameConfi::GameChars>(second);
    }
    if (GameConfi::charPlayer2 == GameConfi::charPlayer1) {
      // Only side 1 had chosen, and took side 2's first character.
      GameConfi::charPlayer2 = GameConfi::charPlayer1 == GameConfi::GameChars::Spider ? GameConfi::GameChars::Minotaur
                                                                                       : GameConfi::GameChars::Spider;
    }
    log::info("UserSelectionUIHandler: back in the selection: side 1 holds {}, side 2 holds {}",
              gameCharName(GameConfi::charPlayer1), gameCharName(GameConfi::charPlayer2));
  }
  // One empty slot per child, filled below by character value and not by child order. With 4
  // children the slots are 0 to 3, so a model whose character is 4 is logged and left out.
  allChars.assign(parentGO ? static_cast<std::size_t>(parentGO->childCount()) : 0, {});
  ShowBlocker(false, "");
  if (parentGO) {
    for (Transform* child : parentGO->children()) {
      auto* info = child->gameObject().getComponent<MultiPlayerCharInfo>();
      if (!info) continue;
      const auto index = static_cast<std::size_t>(info->gameChar);
      if (index >= allChars.size()) {
        log::warn("UserSelectionUIHandler: \"{}\" is character {}, beyond the {} models", child->gameObject().name(),
                  index, allChars.size());
        continue;
      }
      allChars[index] = child->gameObject();
    }
  } else {
    log::error("UserSelectionUIHandler: no parentGO; no character can be chosen");
  }
  GameConfi::isMultiplayerGame = true;
  NetRoomFn::OnPlayerExitRoom.subscribe(this, &UserSelectionUIHandler::OnUserExit);
  NetRoomFn::OnConnectionLost.subscribe(this, &UserSelectionUIHandler::OnConnectionLost);
  NetRoomFn::OnPlayerAwayFromRoom.subscribe(this, &UserSelectionUIHandler::OnPlayerAway);
  NetRoomFn::OnPlayerBackInRoom.subscribe(this, &UserSelectionUIHandler::OnPlayerBack);
  // Must be set before the announcement at the end of start(), which is sent through it.
  pv = getComponent<NetworkView>();
  if (!pv) log::error("UserSelectionUIHandler: no network view; the choices cannot be sent");

  if (NetRoomFn* rooms = NetRoomFn::instance.get()) rooms->beginSelection();
  RoomService& service = Network::service();
  const std::vector<PlayerInfo> others = service.playerListOthers();
  const std::string other = others.empty() ? std::string() : others.front().nickName;
  // Side 1 is the master client on both devices, so the two screens put the same name on the same
  // label.
  if (service.isMasterClient()) {
    if (user1Txt) user1Txt->setText(service.nickName());
    if (user2Txt) user2Txt->setText(other);
  } else {
    if (user2Txt) user2Txt->setText(service.nickName());
    if (user1Txt) user1Txt->setText(other);
  }
  // The other's choice has reached the other device already; ours is
  // announced (again, after a return) and shown when it comes back.
  if (kept) showChoice(!service.isMasterClient(),
                       service.isMasterClient() ? GameConfi::charPlayer2 : GameConfi::charPlayer1);
  // The init flag skips the already-held test. This side's character is in GameConfi by now, so
  // the test would refuse it and the label would never be moved over its model.
  UpadteUserById(static_cast<int>(service.isMasterClient() ? GameConfi::charPlayer1 : GameConfi::charPlayer2), true);
}

void UserSelectionUIHandler::update() {
  // The back key leaves the match, as the Exit control does, unless the
  // blocker already tells that the match is over.
  if (Input::getKeyUp(Key::Escape) && !(blockerGameObj && blockerGameObj->activeSelf())) {
    OnExitBtn();
    return;
  }
  if (!Input::getMouseButtonDown(0)) return;
  // A press on a control (Play, Exit, the blocker) is not a pick of the
  // model behind it.
  if (EventSystem::pressBeganOverUi()) return;
  Camera* camera = Camera::main();
  if (!camera) return;
  RaycastHit hit;
  if (!Physics::raycast(camera->screenPointToRay(Input::mousePosition()), hit, kTapRayLength)) return;
  GameObject* object = hit.gameObject();
  auto* info = object ? object->getComponent<MultiPlayerCharInfo>() : nullptr;
  if (!info) return;
  log::debug("UserSelectionUIHandler: tapped {}", object->name());
  UpadteUserById(static_cast<int>(info->gameChar), false);
}

// Sends a choice without recording it. Both devices, this one included, change their state on
// arrival, which keeps them in the room's order. The held test here merely saves a pointless
// message, also for a tap on one's own character; the other side's choice may still be on its way,
// so the receiver tests again.
void UserSelectionUIHandler::UpadteUserById(int charId, bool isInitPhase) {
  if (!Network::service().isConnected()) return;
  if (!isInitPhase && (charId == static_cast<int>(GameConfi::charPlayer1) ||
                       charId == static_cast<int>(GameConfi::charPlayer2))) {
    log::debug("UserSelectionUIHandler: character {} is already held", charId);
    return;
  }
  if (pv) pv->RPC("RPC_UpdateUserSelection", RpcTarget::All, static_cast<std::int32_t>(charId),
                  Network::service().isMasterClient());
}

void UserSelectionUIHandler::RPC_UpdateUserSelection(std::int32_t charId, bool isMasterClient) {
  log::debug("RPC_UpdateUserSelection({}, {})", charId, isMasterClient);
  if (charId < 0 || charId >= GameConfi::kCharacterCount) {
    log::warn("RPC_UpdateUserSelection refused: {} is not a character", charId);
    return;
  }
  // A device speaks for its own side only.
  const int sender = remoteSenderActor();
  // The side arrives as an argument, so it is compared with the sender's actual role. Membership
  // is tested as well, because not being the master client would be enough to match side 2.
  if (NetRoomFn::actorIsMasterClient(sender) != isMasterClient || !NetRoomFn::actorIsInRoom(sender)) {
    log::warn("RPC_UpdateUserSelection refused: actor {} does not play side {}", sender, isMasterClient ? 1 : 2);
    return;
  }
  const auto character = static_cast<GameConfi::GameChars>(charId);
  const GameConfi::GameChars otherSide = isMasterClient ? GameConfi::charPlayer2 : GameConfi::charPlayer1;
  // Compared with the other side alone: a side naming the character it already holds passes, as
  // the announcement from start() needs. From Spider and Minotaur, side 1 asking for Minotaur is
  // dropped until side 2 has moved to something else.
  if (character == otherSide) {
    log::info("RPC_UpdateUserSelection: side {} asked for {}, which the other side already holds; dropped",
              isMasterClient ? 1 : 2, gameCharName(character));
    return;
  }
  showChoice(isMasterClient, character);
  (isMasterClient ? GameConfi::charPlayer1 : GameConfi::charPlayer2) = character;
}

// Moves the label without touching the recorded choice, so start() can use it for the other side
// after a return. A character with no model leaves the label where it is.
void UserSelectionUIHandler::showChoice(bool isMasterClient, GameConfi::GameChars character) {
  const Ref<Text>& label = isMasterClient ? user1Txt : user2Txt;
  const auto index = static_cast<std::size_t>(character);
  if (label && index < allChars.size() && allChars[index]) {
    const Vec3 model = allChars[index]->transform().position();
    // Starts from the label's own position so that its z, and with it its depth, is kept.
    Vec3 at = label->transform().position();
    at.x = model.x;
    at.y = model.y;
    label->transform().setPosition(at);
  }
}

// Does not count the press itself: the call goes to all, and this device counts it when
// RPC_PlayerReady() runs here. readySent_ remembers it for a player who drops and comes back.
void UserSelectionUIHandler::OnStartGameBtn() {
  if (playBtn) playBtn->setActive(false);
  readySent_ = true;
  if (pv) pv->RPC("RPC_PlayerReady", RpcTarget::All);
}

void UserSelectionUIHandler::OnPlayerAway(std::string userName, int msLeft) {
  log::info("UserSelectionUIHandler: {}'s link dropped; its seat is kept {} ms", userName, msLeft);
  awayName_ = userName;
  // Turns the time left into a fixed deadline, so late ticks don't add up. With 12500 ms left at
  // time 100.0 it is 112.5; a negative value counts as 0.
  awayUntil_ = Time::unscaledTime() + std::max(0, msLeft) / 1000.0;
  showAwayCountDown();
}

void UserSelectionUIHandler::showAwayCountDown() {
  // A tick that comes after the wait has ended must not raise the blocker again.
  if (awayUntil_ <= 0) return;
  const double left = std::max(0.0, awayUntil_ - Time::unscaledTime());
  ShowBlocker(true, NetRoomFn::awayText(awayName_, left));
  // The server says when the seat is given up (the other's departure).
  const double fraction = left - std::floor(left);
  // The next tick is timed for the next whole second: with 12.5 s left it comes after 0.5 s, and
  // with exactly 12 left after 1 s. At 0 the ticks stop and the blocker stays up until the
  // player's return or departure is reported.
  if (left > 0) invokeRealtime("showAwayCountDown", static_cast<float>(fraction > 0 ? fraction : 1.0));
}

void UserSelectionUIHandler::OnPlayerBack(std::string userName) {
  log::info("UserSelectionUIHandler: {} came back", userName);
  awayUntil_ = 0;
  cancelInvoke("showAwayCountDown");
  ShowBlocker(false, "");
  // The device that came back opened the selection afresh: it did not hear
  // a ready sent before its drop.
  if (readySent_ && pv) pv->RPC("RPC_PlayerReady", RpcTarget::Others);
}

// Counts actors, not presses. If actor 1 presses twice, the count stays at 1; actor 2's press
// makes it 2 and the loading begins.
void UserSelectionUIHandler::RPC_PlayerReady() {
  const int sender = remoteSenderActor();
  if (std::find(readyActors_.begin(), readyActors_.end(), sender) != readyActors_.end()) {
    log::warn("RPC_PlayerReady: actor {} is ready already", sender);
    return;
  }
  readyActors_.push_back(sender);
  ++playerReadyCount;
  if (playerReadyCount < 2) return;
  // With the blocker up, update() also ignores the back key while the board loads.
  ShowBlocker(true, "");
  // Both devices load the board by its place in the scene table.
  const int board = SceneManager::buildIndexOf("boardGame");
  if (board < 0) {
    log::error("UserSelectionUIHandler: the scene table has no \"boardGame\"; the match cannot start");
    return;
  }
  if (NetRoomFn* rooms = NetRoomFn::instance.get()) {
    rooms->LoadScene(board);
  } else if (Network::service().isMasterClient()) {
    log::error("UserSelectionUIHandler: no room service (NetRoomFn); loading the board directly");
    Network::service().loadLevel(board);
  }
}

void UserSelectionUIHandler::OnExitBtn() { ExitMultiplayerGame(); }

void UserSelectionUIHandler::ExitMultiplayerGame() {
  log::info("UserSelectionUIHandler: leaving the match");
  // The room is left before the menu loads; without a NetRoomFn the player still gets to the menu.
  if (NetRoomFn* rooms = NetRoomFn::instance.get()) rooms->DisconnectTheMultiplayer();
  SceneManager::loadScene("StartGame");
}

void UserSelectionUIHandler::OnUserExit(std::string userName) {
  log::info("UserSelectionUIHandler: {} left", userName);
  // Ends the countdown first, or its next tick would write over the message below.
  awayUntil_ = 0;
  cancelInvoke("showAwayCountDown");
  ShowBlocker(true, userName + " Disconnected the game");
  invoke("ExitMultiplayerGame", 2.0f);
}

void UserSelectionUIHandler::OnConnectionLost(std::string cause) {
  log::warn("UserSelectionUIHandler: the connection is gone ({}); back to the main menu", cause);
  ShowBlocker(true, NetRoomFn::kConnectionLostText);
  // An exit already scheduled by the other's departure keeps its time: set at 10.0 for 12.0, it is
  // not put off by a connection lost at 11.0.
  if (!isInvoking("ExitMultiplayerGame")) invoke("ExitMultiplayerGame", 2.0f);
}

// The events are static members of NetRoomFn and outlive this screen. Each subscription from
// start() is undone here with the same method, or a later event would call a destroyed object.
void UserSelectionUIHandler::onDestroy() {
  log::debug("UserSelectionUIHandler destroyed");
  NetRoomFn::OnPlayerExitRoom.unsubscribe(this, &UserSelectionUIHandler::OnUserExit);
  NetRoomFn::OnConnectionLost.unsubscribe(this, &UserSelectionUIHandler::OnConnectionLost);
  NetRoomFn::OnPlayerAwayFromRoom.unsubscribe(this, &UserSelectionUIHandler::OnPlayerAway);
  NetRoomFn::OnPlayerBackInRoom.unsubscribe(this, &UserSelectionUIHandler::OnPlayerBack);
}

// Without a blocker object this does nothing. The text is replaced on hiding too, so an old
// message does not show the next time.
void UserSelectionUIHandler::ShowBlocker(bool val, const std::string& message) {
  if (!blockerGameObj) return;
  blockerGameObj->setActive(val);
  if (blockerText) blockerText->setText(message);
}
