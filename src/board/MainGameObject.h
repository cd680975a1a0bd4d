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
  void RPC_EndGame(std::string whosTurn);
  void RPC_RequestForRestartGame();
  void RPC_RestartGame();
  void RPC_DeclineRestart();

  // --- Online: handlers of the screens' and the room's events ------------
  void RestartMultiplayerGame();
  void RestartResponse(bool isAccepted);
  void OnUserExit(std::string userName);
  // This device's own connection is gone: shown on the blocker, then back
  // to the main menu as after the other's departure.
  void OnConnectionLost(std::string cause);
  void ExitMultiplayerGame();

  // --- Read-only views ---------------------------------------------------
  // "1" or "2": the side whose die value comes next.
  std::string whosTurn() const { return whosTrun(); }
  // In an online match: whether this device plays the side to move.
  bool ownsTurn() const;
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

  std::vector<GameConfi::Seat> seatList_;
  std::vector<s3d::Ref<s3d::GameObject>> seatTokens_;  // one a seat, in turn order
  s3d::Ref<s3d::GameObject> toBeMoveChar;
  int firstSide_ = 0;
  int turnBeganOn_ = 0;  // the box the token of the turn under way stood on
  int movingSide_ = 1;  // the side of toBeMoveChar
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
};
