// The main menu "StartGame", where every game ends: the main panel with the
// ways into a game, the help panel, the quit prompt and, after a game, the
// prompt that invites the player to rate the game in the store. Whenever
// it starts it also tidies up after the previous game (the time scale, a
// leftover connection to the room service) and asks for a bottom banner.
// The back key (Escape) closes the open prompt or opens the quit prompt.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"

class LandMenu : public s3d::Script {
 public:
  explicit LandMenu(s3d::GameObject& owner);

  s3d::Ref<s3d::GameObject> newGamePanel;
  s3d::Ref<s3d::GameObject> quitMenuPanel;
  s3d::Ref<s3d::GameObject> helpMenuPanel;
  s3d::Ref<s3d::GameObject> rateMyApp;
  // Under newGamePanel: shown when a game against the computer was left
  // before its end and can be resumed.
  s3d::Ref<s3d::GameObject> resumeGameButton;
  // Under newGamePanel: shown while this device keeps the seat of an online
  // match its program left without leaving the room (it was killed, or its
  // link dropped for good).
  s3d::Ref<s3d::GameObject> returnToMatchButton;

 private:
  bool isQuitShow = false;
  bool isHelpShow = false;
  bool resumeShown_ = false;
  bool returnShown_ = false;

 public:
  void onNewGame();
  // Back on the board where the left game stood.
  void onResumeGame();
  bool resumeShown() const { return resumeShown_; }
  // Back to the online match whose seat is kept, through the lobby.
  void onReturnToMatch();
  bool returnShown() const { return returnShown_; }
  void OnMultiPlayerBtn();
  // Friends on one screen: the seats, rules and speed first.
  void onPassAndPlay();
  void onShowHelpMenu();
  void onHelpCloseBtn();
  void onQuitGame();
  void onQuitNo();
  void onQuitYes();
  void resetGame();
  void onRateApp();
  void onCloseRate();
  void gotoZorvane();
  // Opens the game services' leaderboard of games won.
  void onShowLeaderboard();

  bool quitShown() const { return isQuitShow; }
  bool helpShown() const { return isHelpShow; }

 protected:
  void start() override;
  void update() override;

 private:
  void ShowQuitMenu(bool val);
  void showHelpMenu(bool val);
  void disposeLeftoverRoom();
  void offerReturn();
  // Grows (or shrinks) the main panel downward by one row for a button.
  void growPanel(bool grow);
  void offerResume();
};
