#include "board/BoardLinks.h"

#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "online/NetRoomFn.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "screens/PauseMenuScript.h"
#include "services/AdManager.h"
#include "services/GameServiceHandler.h"

using namespace s3d;

namespace boardLinks {

// ------------------------------------------------------------ the screens

// The board's overlay screens, when the scene has them. A board without
// them (the die's rig, tests of the board alone) still plays: a missing
// screen is skipped.
namespace {
PauseMenuScript* screens() { return PauseMenuScript::classInstance.get(); }
}  // namespace

bool pauseScreenExists() { return screens() != nullptr; }

void registerWithPauseScreen(MainGameObject& controller) {
  if (PauseMenuScript* s = screens()) s->registerParentClass(controller);
}

void showPauseMenu(bool show) {
  if (PauseMenuScript* s = screens()) s->showPauseMenu(show);
}
void showQuitMenu(bool show) {
  if (PauseMenuScript* s = screens()) s->ShowQuitMenu(show);
}
bool isPauseShow() { return screens() && screens()->isPauseShow; }
bool isQuitShow() { return screens() && screens()->isQuitShow; }
void resumeGame() {
  if (PauseMenuScript* s = screens()) s->resumeGame();
}

void showWinPanel(bool show, const std::string& text, bool isPlayerWin) {
  if (PauseMenuScript* s = screens()) {
    log::info("win panel {}: \"{}\"{}", show ? "shown" : "hidden", text, isPlayerWin ? " with the win sound" : "");
    s->showWinPanel(show, text, isPlayerWin);
    return;
  }
  log::info("no win panel on this board; it would {} \"{}\"{}", show ? "show" : "hide", text,
            isPlayerWin ? " with the win sound" : "");
}

void showBlocker(const std::string& message) {
  if (PauseMenuScript* s = screens()) {
    log::info("blocker shown: \"{}\"", message);
    s->ShowBlocker(false, message);
    return;
  }
  log::info("no blocker panel on this board; it would show \"{}\"", message);
}

void hideBlocker() {
  if (PauseMenuScript* s = screens()) s->HideBlocker();
}

void leaveBoardForLobby() {
  // The room is left first; the lobby finds the connection still there.
  disconnectTheMultiplayer();
  SceneManager::loadScene("Lobby");
}

void showMultiplayerRequestPanel() {
  if (PauseMenuScript* s = screens()) {
    log::info("restart request panel shown");
    s->ShowMultiplayerRequestPanel();
    return;
  }
  log::info("no restart request panel on this board; the request is not shown");
}

void leaveBoardAfterMatch() {
  // Through the screens' continuation after an advertisement: the ads are
  // cleared and its subscription dropped, the menu may ask for a rating,
  // and the player goes back to the main menu.
  if (PauseMenuScript* s = screens()) {
    s->loadAfterAd("", AdManager::AdEndStatus::DummySent);
    return;
  }
  GameConfi::canAskfeedBack = true;
  SceneManager::loadScene("StartGame");
}

void subscribeRestartEvents(MainGameObject& controller) {
  PauseMenuScript::OnUserRestart.subscribe(&controller, &MainGameObject::RestartMultiplayerGame);
  PauseMenuScript::OnUserRestartResponse.subscribe(&controller, &MainGameObject::RestartResponse);
}

void unsubscribeRestartEvents(MainGameObject& controller) {
  PauseMenuScript::OnUserRestart.unsubscribe(&controller, &MainGameObject::RestartMultiplayerGame);
  PauseMenuScript::OnUserRestartResponse.unsubscribe(&controller, &MainGameObject::RestartResponse);
}

// ------------------------------------------------------------ advertising

void clearAds() {
  if (GameConfi::isAdSkip || !GameServiceHandler::instance) return;
  if (GameServiceHandler::instance->adsManager) GameServiceHandler::instance->adsManager->ClearAds();
}

// ------------------------------------------------------- the room service

void disconnectTheMultiplayer() {
  log::info("leaving the online match");
  if (NetRoomFn* rooms = NetRoomFn::instance.get()) {
    rooms->DisconnectTheMultiplayer();
    return;
  }
  // A board started without the lobby (a test, a named scene): the room
  // service itself.
  RoomService& service = Network::service();
  if (service.inRoom()) service.leaveRoom(true);
}

PlayerExitSubscription::~PlayerExitSubscription() { unsubscribe(); }

void PlayerExitSubscription::subscribe(Script& owner, std::function<void(const std::string&)> handler,
                                       std::function<void(const std::string&)> connectionLost) {
  handler_ = std::move(handler);
  connectionLost_ = std::move(connectionLost);
  Network::addCallbackTarget(owner, *this);
}

void PlayerExitSubscription::unsubscribe() {
  if (!handler_) return;
  Network::removeCallbackTarget(*this);
  handler_ = nullptr;
  connectionLost_ = nullptr;
}

void PlayerExitSubscription::OnPlayerLeftRoom(const PlayerInfo& player) {
  // A copy: the handler may unsubscribe while it runs.
  if (auto handler = handler_) handler(player.nickName);
}

void PlayerExitSubscription::OnDisconnected(const std::string& cause) {
  if (auto handler = connectionLost_) handler(cause);
}

}  // namespace boardLinks
