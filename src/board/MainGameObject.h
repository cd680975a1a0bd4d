// The turn controller of the board: picks the two tokens for the chosen
// characters, hands each die value to the token whose turn it is, announces
// the next turn after every move (and throws the computer's die), declares
// the end of the game, and handles the pause, the back key and the sound
// volume. In an online match it also sends and receives the match's remote
// calls. The rules of the turn live in its TurnCycle; this script is the
// adapter between the cycle and the scene: it hears the die's and the
// tokens' board events, feeds them to the cycle, and shows what the cycle
// announces.
#pragma once

#include "board/BoardLinks.h"
#include "board/GameConfi.h"
#include "board/SavedGameKeeper.h"
#include "board/TurnCycle.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/net/NetworkView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlayerMovement;

class MainGameObject : public s3d::Script {
 public:
  // The view id the controller carries on both devices of a match.
  static constexpr int kViewId = 2;

  // Scene settings.
  s3d::Ref<s3d::GameObject> settingsButton;  // shown only in an online match
  s3d::Ref<s3d::Image> playBUtton;           // the resume image, enabled while paused
  s3d::Ref<s3d::Text> playersLastBoxValue;
  s3d::Ref<s3d::Text> diceValueTextBox;
  s3d::Ref<s3d::Text> userInfoText;  // the turn line
  s3d::Ref<s3d::Transform> gameChars;
  s3d::Ref<s3d::Text> turnClockText;  // online: the turn clock's last seconds

  // Finished moves counted in an online match since the last throw message
  // (the turn cycle's count, shown here).
  static inline std::int32_t multiPlayerMovementDone = 0;

  explicit MainGameObject(s3d::GameObject& owner);
  ~MainGameObject() override;

  // The turn cycle; the scene builder hands it to the die and the banner.
  std::weak_ptr<TurnCycle> turnCycle() const { return turns_; }

  // --- The turn cycle ----------------------------------------------------
  void moveCharNow(int numberOfSteps);
  void checkForUserTurn();
  void endGame();
  void showText(const std::string& val);
  void updateMyLastBox(int lastBoxValue);

  // --- The scene's controls ----------------------------------------------
  void pausePlayToggleGame();
  void upateVolumeInfo();
  void throwDiceAgain();
  void resetGame();
  void HideAllPlayers();
  // A debugging aid: draws the pointer's ray to the board.
  void mouseOver();

  // --- Online: remote calls ----------------------------------------------
  void RPC_MyMovementDone(std::string _whosTurn);
  // Names the side ("1" or "2") whose token reached box 100 on the sender.
  void RPC_EndGame(std::string winningSide);
  void RPC_RequestForRestartGame();
  void RPC_RestartGame();
  void RPC_DeclineRestart();
  // From the room server: a turn of that side began with msLeft to go, or
  // (0 left) its time is up and its device throws for its player.
  void RPC_TurnClock(std::int32_t side, std::int32_t msLeft);

  // --- Online: handlers of the screens' and the room's events ------------
  void RestartMultiplayerGame();
  void RestartResponse(bool isAccepted);
  void OnUserExit(std::string userName);
  // This device's own connection is gone: shown on the blocker, then back
  // to the main menu as after the other's departure.
  void OnConnectionLost(std::string cause);
  void ExitMultiplayerGame();
  // The other player's link dropped mid-match; its seat is kept msLeft:
  // the board waits for it with a count-down.
  void OnPlayerAway(std::string userName, int msLeft);
  void OnPlayerBack(std::string userName);
  // This device's link dropped mid-match; the room service is coming back.
  void OnLinkInterrupted(std::string cause);
  // After the end of a match the other player left: back to the lobby.
  void ExitToLobby();

  // --- Read-only views ---------------------------------------------------
  // "1" or "2": the side whose die value comes next.
  std::string whosTurn() const { return whosTrun(); }
  // The seat (1-based) whose throw comes next, of any number of seats.
  int sideToMove() const { return turns_->sideToMove(); }
  // In an online match: whether this device plays the side to move.
  bool ownsTurn() const;
  // Whether the throw that comes next is a tap of a person on this device
  // (online: this device's player; else a person's seat).
  bool personThrows() const;
  // Whether a tap of this device's player may throw now (the turn cycle's
  // answer): its side gives the next value, no throw is being read or waits
  // to be thrown, and no token walks.
  bool playerMayThrow() const { return turns_->playerMayThrow(); }
  s3d::GameObject* player(int side) const { return tokenOf(side).get(); }
  // The seats of this game, in turn order, and the one that threw first
  // (0 until the board has started).
  const std::vector<GameConfi::Seat>& seatList() const { return seatList_; }
  int firstSide() const { return firstSide_; }
  s3d::GameObject* movingToken() const { return toBeMoveChar.get(); }

 protected:
  void start() override;
  void update() override;
  // Its update only answers the back key.
  bool idle() const override { return true; }
  void onDestroy() override;

 private:
  void onBackKey();
  // Online: opens or closes the pause menu while the match plays on.
  void toggleMatchMenu();
  // The turn clock's count-down, for its last seconds.
  void showTurnClock();
  // The turn was taken (or the match is over): no count-down.
  void stopTurnClock();
  void throwForLateTurn(int side);
  // Online: sets the board up from the match this device came back to.
  void rebuildKeptMatch(const s3d::KeptMatch& match);
  void showAwayCountDown();
  void subscribeMatchEvents();
  // A restart request is over (accepted, declined, or a player gone).
  void endRestartRequest();
  // "1" or "2", from the turn cycle.
  std::string whosTrun() const;
  int playersSide() const;
  void onTurnChanged(int side);
  void onGameEnded(int side);
  void onTokenSettled(GameConfi::GameChars who, std::int32_t box);
  s3d::Routine handBackRoutine(int side, bool finished);
  PlayerMovement* movementOf(const s3d::Ref<s3d::GameObject>& token) const;
  s3d::Ref<s3d::GameObject> tokenOf(int side) const;
  // The seat's name: the one chosen on the screen, else its character's.
  std::string seatName(int side) const;
  // The banner's text for a person's turn.
  std::string turnText(int side) const;
  // The end panel's text: the winner, then the others' places by box.
  std::string placesText(int winner) const;
  void setTurnLine(const std::string& text);
  void startBanner(const std::string& text, bool waitAndDisplay);
  void sendToAll(const std::string& method, const std::string& argument);
  void dropMatchSubscriptions();
  // The side that won an online match, from this board and the report.
  int matchWinner(const std::string& reported) const;

  std::vector<GameConfi::Seat> seatList_;
  std::vector<s3d::Ref<s3d::GameObject>> seatTokens_;  // one a seat, in turn order
  s3d::Ref<s3d::GameObject> toBeMoveChar;
  int firstSide_ = 0;
  int turnBeganOn_ = 0;  // the box the token of the turn under way stood on
  int movingSide_ = 1;  // the side of toBeMoveChar
  int finishedSide_ = 0;  // the side whose token came to rest on box 100
  std::shared_ptr<TurnCycle> turns_;
  std::vector<s3d::Ref<s3d::GameObject>> gameCharsLisArr;
  s3d::Ref<s3d::NetworkView> pv;
  boardLinks::PlayerExitSubscription playerExit_;
  // A restart asked for by this device or by the other one and not yet
  // carried out: an acceptance restarts the board only then, so two
  // acceptances of requests that crossed restart it once.
  bool restartAsked_ = false;
  // Against the computer: the record a left game is resumed from.
  SavedGameKeeper saved_;
  // Who asked: when both have, neither waits for an answer.
  bool restartAskedHere_ = false;
  bool restartAskedThere_ = false;
  bool matchMenuOpen_ = false;  // online: the pause menu, which freezes nothing
  static constexpr double kTurnClockShownSeconds = 10;
  double turnClockEndsAt_ = 0;  // unscaled time the turn's time is up; 0: no clock
  // The other player whose link dropped, and the unscaled time its kept
  // seat is given up.
  std::string awayName_;
  double awayUntil_ = 0;
  bool matchEventsSubscribed_ = false;
};
