// Every call the board makes into parts of the game that live outside the
// board and the die: the pause, quit and win screens, the advertising, and
// the room service's own script. They are gathered here so that each of
// those parts, when it joins, fills in its calls in one place.
//
// A board scene without the overlay screens (the die's rig, tests of the
// board alone) must still play, so a missing screen is skipped: the pause
// control only stops time (the resume image resumes it), the back key does
// nothing, the end of a game is logged, and leaving an online match goes to
// the main menu.
#pragma once

#include "platform/core/Ref.h"
#include "platform/net/RoomService.h"

#include <functional>
#include <string>

class MainGameObject;

namespace s3d {
class Script;
}

namespace boardLinks {

// --- The pause, quit and win screens -------------------------------------
bool pauseScreenExists();
void registerWithPauseScreen(MainGameObject& controller);
void showPauseMenu(bool show);
void showQuitMenu(bool show);
bool isPauseShow();
bool isQuitShow();
void resumeGame();
void showWinPanel(bool show, const std::string& text, bool isPlayerWin);
void showBlocker(const std::string& message);
void hideBlocker();
void showMultiplayerRequestPanel();
// Online, after the end of a match the other player left: back to the lobby.
void leaveBoardForLobby();
// The way off the board after an online match: the main menu.
void leaveBoardAfterMatch();
// The restart events of the screens, online only.
void subscribeRestartEvents(MainGameObject& controller);
void unsubscribeRestartEvents(MainGameObject& controller);

// --- Advertising ---------------------------------------------------------
// Clears every advertisement, unless they are skipped or the services are
// not there.
void clearAds();

// --- The room service ----------------------------------------------------
// Leaves the current room; the connection to the service stays.
void disconnectTheMultiplayer();

// Tells a handler the nickname of each player who leaves the room, and a
// second one the cause when this device's own connection to the room
// service is gone, while subscribed and while its owner lives.
class PlayerExitSubscription final : private s3d::RoomCallbacks {
 public:
  PlayerExitSubscription() = default;
  ~PlayerExitSubscription() override;
  PlayerExitSubscription(const PlayerExitSubscription&) = delete;
  PlayerExitSubscription& operator=(const PlayerExitSubscription&) = delete;

  void subscribe(s3d::Script& owner, std::function<void(const std::string&)> handler,
                 std::function<void(const std::string&)> connectionLost = {});
  void unsubscribe();
  bool subscribed() const { return static_cast<bool>(handler_); }

 private:
  void OnPlayerLeftRoom(const s3d::PlayerInfo& player) override;
  void OnDisconnected(const std::string& cause) override;
  std::function<void(const std::string&)> handler_;
  std::function<void(const std::string&)> connectionLost_;
};

}  // namespace boardLinks
