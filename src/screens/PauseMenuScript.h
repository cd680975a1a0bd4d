// The board's overlay of screens: the pause menu of a game against the
// computer, the settings panel of an online match, the confirmation prompt
// for quitting or restarting, the win panel with its sound, the blocker
// shown while an advertisement or an online message is pending, and the
// panel with the other player's restart request. One per board scene,
// reached as PauseMenuScript::classInstance.
//
// It also runs the way out of a game: the confirmed quit or restart shows
// an interstitial (unless ads are skipped) at time scale 0.1, and when the
// ad has ended the main menu is loaded, the board reloaded, or, online,
// OnUserRestart is raised for the match controller. The wait ends even when
// no ad ever reports its end: adWaitingTimeOut is scheduled on the unscaled
// clock (the wait runs at time scale 0.1, which would stretch a scaled
// delay tenfold) and cancelled as soon as the wait is over.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"
#include "platform/ui/Text.h"
#include "screens/WinCelebration.h"
#include "services/AdManager.h"

#include <string>

class MainGameObject;

class PauseMenuScript : public s3d::Script {
 public:
  // The handler types of the two events.
  using OnUserRestartAction = void();
  using OnUserRestartResponseAction = void(bool isAccepted);

  // Unscaled seconds after which the interstitial wait gives up: the ad
  // network answers a load within about half a second and an offline load
  // fails at once, so an ad that has not ended by then is either on screen
  // with the player in no hurry or never coming (advertising off); six
  // seconds behind a "please wait" blocker is about as long as a player
  // waits before thinking the game has hung, and it leaves the headless
  // runs' self-closing ads (about 3.5 s) their own end.
  static constexpr float kAdWaitTimeOutSeconds = 6.0f;

  explicit PauseMenuScript(s3d::GameObject& owner);

  static inline s3d::Ref<PauseMenuScript> classInstance;

  s3d::Ref<s3d::GameObject> myPanelMenu;
  s3d::Ref<s3d::GameObject> muteIcon;
  s3d::Ref<s3d::GameObject> unMuteIcon;
  s3d::Ref<s3d::GameObject> multi_muteIcon;
  s3d::Ref<s3d::GameObject> multi_unMuteIcon;
  s3d::Ref<s3d::GameObject> quitMenuPanel;

 private:
  s3d::Ref<s3d::GameObject> multiPlayerRestartPanel;
  s3d::Ref<s3d::GameObject> multiPlayerPauseMenu;

 public:
  s3d::Ref<s3d::GameObject> winPanel;
  s3d::Ref<s3d::Text> winAlertText;
  // Under it: who won, and with which character.
  s3d::Ref<s3d::Text> winnerText;
  // On the win panel: where "Save replay" wrote the game, or why it could not.
  s3d::Ref<s3d::Text> replaySavedText;
  s3d::AudioClip userWinSound;
  // Thrown with the win sound.
  s3d::Ref<WinCelebration> celebration;

 private:
  s3d::Ref<s3d::AudioSource> playSound;

 public:
  bool isPauseShow = false;
  bool isQuitShow = false;
  s3d::Ref<s3d::Text> alertPanelText;

 private:
  s3d::Ref<MainGameObject> myParent;
  bool isResetReq = false;

 public:
  s3d::Ref<s3d::GameObject> adBlocker;
  s3d::Ref<s3d::Text> blockerText;

  static inline s3d::StaticEvent<> OnUserRestart;
  static inline s3d::StaticEvent<bool> OnUserRestartResponse;

  // Set in the scene: the two panels that are private to the script.
  void setMultiPlayerPanels(s3d::GameObject& restartPanel, s3d::GameObject& settingsPanel) {
    multiPlayerRestartPanel = restartPanel;
    multiPlayerPauseMenu = settingsPanel;
  }

  void registerParentClass(MainGameObject& parentClass);
  void showPauseMenu(bool val);
  void ShowQuitMenu(bool val);
  void resumeGame();
  void toggleVolume();
  void onExit();
  void onResetGame();
  void quitNo();
  void quitYes();
  void onWinResetButton();
  // Writes the game that just ended (gameReplay::last) into the data folder
  // and shows the path.
  void onSaveReplay();
  void loadAfterAd(std::string message, AdManager::AdEndStatus status);
  void adWaitingTimeOut();
  void destroyTimerOnLoad(const void* sender, const s3d::SceneLoadedArgs& args);
  void gotoZorvane();
  void showWinPanel(bool val, const std::string& textVal, bool isPlayerWin);
  void ShowBlocker(bool showBlocker, const std::string& message);
  // Online: the wait for a dropped player is over (it came back).
  void HideBlocker();
  void ShowMultiplayerRequestPanel();
  void ShowSettingsScreen(bool canShow);
  void MultiPlayerRestartOption(bool canRestart);

  // Read-only views for the board and tests.
  bool resetRequested() const { return isResetReq; }
  bool awaitingAd() const { return awaitingAd_; }
  s3d::AudioSource* winSoundSource() const { return playSound.get(); }

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  void updateVolumeIcons();
  void endAdWait();
  static std::string winnerLine(bool localPlayerWon);

  // Between a confirmation that waits for an ad and the end of that wait: a
  // second confirmation in the meantime asks for nothing more.
  bool awaitingAd_ = false;
  bool winRecorded_ = false;
};
