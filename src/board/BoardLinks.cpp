#include "board/BoardLinks.h"

#include "board/GameConfi.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "services/AdManager.h"
#include "services/GameServiceHandler.h"

using namespace s3d;

namespace boardLinks {

// ------------------------------------------------------------ the screens

bool pauseScreenExists() { return false; }

void registerWithPauseScreen(MainGameObject& /*controller*/) {
  // No pause screen on this board: the registration is skipped.
}

void showPauseMenu(bool /*show*/) {}
void showQuitMenu(bool /*show*/) {}
bool isPauseShow() { return false; }
bool isQuitShow() { return false; }
void resumeGame() {}

void showWinPanel(bool show, const std::string& text, bool isPlayerWin) {
  log::info("no win panel on this board; it would {} \"{}\"{}", show ? "show" : "hide", text,
            isPlayerWin ? " with the win sound" : "");
}

void showBlocker(const std::string& message) {
  log::info("no blocker panel on this board; it would show \"{}\"", message);
}

void showMultiplayerRequestPanel() { log::info("no restart request panel on this board; the request is not shown"); }

void leaveBoardAfterMatch() {
  // What the screens' continuation does after a match: the menu may ask
  // for a rating, and the player goes back to the main menu.
  GameConfi::canAskfeedBack = true;
  SceneManager::loadScene("StartGame");
}

void subscribeRestartEvents(MainGameObject& /*controller*/) {}
void unsubscribeRestartEvents(MainGameObject& /*controller*/) {}

// ------------------------------------------------------------ advertising

void clearAds() {
  if (GameConfi::isAdSkip || !GameServiceHandler::instance) return;
  if (GameServiceHandler::instance->adsManager) GameServiceHandler::instance->adsManager->ClearAds();
}

// ------------------------------------------------------- the room service

void disconnectTheMultiplayer() {
  RoomService& service = Network::service();
  log::info("leaving the online match");
  if (service.inRoom()) service.leaveRoom(false);
}

PlayerExitSubscription::~PlayerExitSubscription() { unsubscribe(); }

void PlayerExitSubscription::subscribe(Script& owner, std::function<void(const std::string&)> handler) {
  handler_ = std::move(handler);
  Network::addCallbackTarget(owner, *this);
}

void PlayerExitSubscription::unsubscribe() {
  if (!handler_) return;
  Network::removeCallbackTarget(*this);
  handler_ = nullptr;
}

void PlayerExitSubscription::OnPlayerLeftRoom(const PlayerInfo& player) {
  // A copy: the handler may unsubscribe while it runs.
  if (auto handler = handler_) handler(player.nickName);
}

}  // namespace boardLinks
