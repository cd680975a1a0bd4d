/*
 * Drives the board's pause, quit, win and online restart panels and the way out of a game. Leaving
 * and restarting share one path: the request is noted in isResetReq, quitYes may put a full-screen
 * advertisement in between, and loadAfterAd carries the request out. During that wait awaitingAd_
 * is set and time runs slowly, until the advertisement's end event or the time-out reaches
 * loadAfterAd, which calls endAdWait to undo both. Online, a restart loads nothing here and is
 * announced through OnUserRestart instead.
 */
#include "screens/PauseMenuScript.h"

#include "board/BoardLinks.h"
#include "board/GameConfi.h"
#include "board/GameReplay.h"
#include "board/MainGameObject.h"
#include "platform/audio/MasterGain.h"
#include "platform/net/Network.h"
#include "screens/CharacterNames.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "services/WinRecord.h"
#include "services/ServiceSettings.h"

using namespace s3d;

namespace {

// Null when there is no services object or it has no ads manager, so callers must test the result.
AdManager* adsManager() {
  GameServiceHandler* handler = GameServiceHandler::instance.get();
  return handler ? handler->adsManager.get() : nullptr;
}

void setShown(const Ref<GameObject>& object, bool shown) {
  if (GameObject* o = object.get()) o->setActive(shown);
}

}  // namespace

PauseMenuScript::PauseMenuScript(GameObject& owner) : Script(owner) {
  registerOperation("resumeGame", [this] { resumeGame(); });
  registerOperation("toggleVolume", [this] { toggleVolume(); });
  registerOperation("onExit", [this] { onExit(); });
  registerOperation("onResetGame", [this] { onResetGame(); });
  registerOperation("quitNo", [this] { quitNo(); });
  registerOperation("quitYes", [this] { quitYes(); });
  registerOperation("onWinResetButton", [this] { onWinResetButton(); });
  registerOperation("onSaveReplay", [this] { onSaveReplay(); });
  // invokeRealtime and cancelInvoke find this operation by its text, so the name must be the same
  // in all of them.
  registerOperation("adWaitingTimeOut", [this] { adWaitingTimeOut(); });
  registerOperation("gotoZorvane", [this] { gotoZorvane(); });
  registerOperation("ShowMultiplayerRequestPanel", [this] { ShowMultiplayerRequestPanel(); });
  registerOperation("ShowSettingsScreen", [this](bool canShow) { ShowSettingsScreen(canShow); });
  registerOperation("MultiPlayerRestartOption", [this](bool canRestart) { MultiPlayerRestartOption(canRestart); });
  registerOperation("showPauseMenu", [this](bool val) { showPauseMenu(val); });
  registerOperation("ShowQuitMenu", [this](bool val) { ShowQuitMenu(val); });
}

void PauseMenuScript::awake() { classInstance = this; }

void PauseMenuScript::start() {
  if (winPanel) playSound = winPanel->getComponent<AudioSource>();
  if (!playSound) log::warn("PauseMenuScript: the win panel has no audio source; the win sound is not played");
  // Goes through showPauseMenu rather than setShown, so isPauseShow agrees with the panel and,
  // unless ads are skipped, ads left from before are cleared as the board begins.
  showPauseMenu(false);
  ShowQuitMenu(false);
  setShown(winPanel, false);
  setShown(adBlocker, false);
  setShown(multiPlayerRestartPanel, false);
  setShown(multiPlayerPauseMenu, false);
  updateVolumeIcons();
}

void PauseMenuScript::onDestroy() {
  // Both events are static and outlive this object; a subscription left from an unfinished wait
  // would call into a destroyed script.
  AdManager::OnAdEnd.unsubscribe(this, &PauseMenuScript::loadAfterAd);
  SceneManager::sceneLoaded.unsubscribe(this, &PauseMenuScript::destroyTimerOnLoad);
}

void PauseMenuScript::registerParentClass(MainGameObject& parentClass) { myParent = parentClass; }

void PauseMenuScript::showPauseMenu(bool val) {
  if (!GameConfi::isAdSkip) {
    if (AdManager* ads = adsManager()) {
      if (val) {
        ads->LoadBannerAd(false);
      } else {
        ads->ClearAds();
      }
    }
  }
  setShown(myPanelMenu, val);
  isPauseShow = val;
}

void PauseMenuScript::ShowQuitMenu(bool val) {
  isQuitShow = val;
  setShown(quitMenuPanel, val);
}

void PauseMenuScript::resumeGame() {
  showPauseMenu(false);
  if (MainGameObject* parent = myParent.get()) {
    parent->pausePlayToggleGame();
  } else {
    log::error("PauseMenuScript: no turn controller registered; the game cannot be resumed");
  }
}

void PauseMenuScript::updateVolumeIcons() {
  // Both pairs, whichever kind of game this is: a panel never shows a
  // sound state other than the one the game plays.
  const bool soundOn = GameConfi::vol == 1.0f;
  // muteIcon marks sound that is on and unMuteIcon sound that is off, so each pair shows exactly
  // one. Only a volume of exactly 1 counts as on, the same test as in toggleVolume.
  setShown(muteIcon, soundOn);
  setShown(unMuteIcon, !soundOn);
  setShown(multi_muteIcon, soundOn);
  setShown(multi_unMuteIcon, !soundOn);
}

void PauseMenuScript::toggleVolume() {
  GameConfi::vol = GameConfi::vol == 1.0f ? 0.0f : 1.0f;
  s3d::audio::setMasterGain(GameConfi::vol);
  updateVolumeIcons();
  // Kept for the next start, in the save's own field for it.
  if (SaveManager* save = SaveManager::Instance(); save && save->gameDataClass) {
    save->gameDataClass->volumeOn = GameConfi::vol == 1.0f;
    save->saveData();
  }
  if (MainGameObject* parent = myParent.get()) {
    parent->upateVolumeInfo();
  } else {
    log::warn("PauseMenuScript: no turn controller registered; the tokens and the die keep their volume");
  }
}

void PauseMenuScript::onExit() {
  if (alertPanelText) alertPanelText->setText("Are you sure to Quit game?");
  // Both requests write the flag, because quitNo leaves it alone: after a refused restart it is
  // still true, and an exit must not restart the game.
  isResetReq = false;
  ShowQuitMenu(true);
}

void PauseMenuScript::onResetGame() {
  if (alertPanelText) alertPanelText->setText("Are you sure to restart game?");
  isResetReq = true;
  ShowQuitMenu(true);
}

void PauseMenuScript::quitNo() { ShowQuitMenu(false); }

void PauseMenuScript::onWinResetButton() {
  isResetReq = true;
  if (playSound) playSound->stop();
  quitYes();
}

void PauseMenuScript::quitYes() {
  if (GameConfi::isAdSkip) {
    loadAfterAd("", AdManager::AdEndStatus::DummySent);
    return;
  }
  AdManager* ads = adsManager();
  if (!ads) {
    // Without the services object no ad can come, and nothing would ever
    // end the wait: go on as if ads were skipped.
    log::warn("PauseMenuScript: no services object; leaving without an advertisement");
    loadAfterAd("", AdManager::AdEndStatus::DummySent);
    return;
  }
  // A second Yes during the wait would ask for another advertisement and start another timer.
  if (awaitingAd_) {
    log::debug("PauseMenuScript: already waiting for the advertisement");
    return;
  }
  awaitingAd_ = true;
  setShown(adBlocker, true);
  Time::setTimeScale(0.1f);
  ads->LoadFullScreenAd(true);
  AdManager::OnAdEnd.subscribe(this, &PauseMenuScript::loadAfterAd);
  // Counted in real time: at a time scale of 0.1, a scaled wait of 5 seconds would last 50.
  invokeRealtime("adWaitingTimeOut", kAdWaitTimeOutSeconds);
  // If other code loads a scene during the wait, the time-out is dropped, so it cannot load one
  // more scene on top.
  SceneManager::sceneLoaded.subscribe(this, &PauseMenuScript::destroyTimerOnLoad);
}

// Also runs when there was no wait, as when ads are skipped; awaitingAd_ is then false and the
// time scale is left as it is. The flag must therefore be tested before it is cleared.
void PauseMenuScript::endAdWait() {
  // The slow motion lasts as long as the wait, and no longer: online the
  // match goes on (and a restart request waits) at full speed.
  if (awaitingAd_) Time::setTimeScale(1);
  awaitingAd_ = false;
  cancelInvoke("adWaitingTimeOut");
  SceneManager::sceneLoaded.unsubscribe(this, &PauseMenuScript::destroyTimerOnLoad);
}

// Both parameters are ignored: a finished, failed or missing advertisement leads to the same end.
// They are there to fit the OnAdEnd handler.
void PauseMenuScript::loadAfterAd(std::string /*message*/, AdManager::AdEndStatus /*status*/) {
  // However the wait ended (the ad's end, a failure, the time-out), it is
  // over: a time-out left pending would run this a second time, and after
  // an online restart, which loads nothing, it would quit the match.
  endAdWait();
  if (GameServiceHandler::instance) {
    if (AdManager* ads = adsManager()) ads->ClearAds();
    AdManager::OnAdEnd.unsubscribe(this, &PauseMenuScript::loadAfterAd);
  }
  // Lets the main menu offer the rating prompt when it next starts, unless the game is already
  // rated.
  GameConfi::canAskfeedBack = true;
  if (!isResetReq) {
    if (GameConfi::isMultiplayerGame) boardLinks::disconnectTheMultiplayer();
    SceneManager::loadScene("StartGame");
    return;
  }
  // Online this object lives on after a restart request, as no scene is loaded, so the flag and
  // the panels have to be put back by hand.
  isResetReq = false;
  ShowQuitMenu(false);
  showPauseMenu(false);
  if (!GameConfi::isMultiplayerGame) {
    SceneManager::loadScene("boardGame");
  } else {
    OnUserRestart.raise();
  }
}

void PauseMenuScript::adWaitingTimeOut() {
  log::info("PauseMenuScript: no end of the advertisement after {} s; going on without it", kAdWaitTimeOutSeconds);
  if (AdManager* ads = adsManager()) ads->ClearAds();
  loadAfterAd("time-out", AdManager::AdEndStatus::DummySent);
}

void PauseMenuScript::destroyTimerOnLoad(const void* /*sender*/, const SceneLoadedArgs& /*args*/) {
  cancelInvoke("adWaitingTimeOut");
  SceneManager::sceneLoaded.unsubscribe(this, &PauseMenuScript::destroyTimerOnLoad);
}

void PauseMenuScript::gotoZorvane() {
  const ServiceSettings& settings = ServiceSettings::current();
  Device::openUrl(settings.storePageAddress(settings.sisterGamePackageId));
}

std::string PauseMenuScript::winnerLine(bool localPlayerWon) {
  // Online the room's master client plays side 1; against the computer the
  // player always does.
  const bool online = GameConfi::isMultiplayerGame;
  const bool localIsSideOne = !online || Network::service().isMasterClient();
  // Side 1 won when both values agree. A player who is not the master client and loses gives false
  // and false, so charPlayer1 is named; if the same player wins, true and false give charPlayer2.
  const bool sideOneWon = localPlayerWon == localIsSideOne;
  const GameConfi::GameChars winner = sideOneWon ? GameConfi::charPlayer1 : GameConfi::charPlayer2;
  std::string who = "You";
  if (!localPlayerWon) {
    who = online ? "Your opponent" : "The computer";
    if (online) {
      for (const PlayerInfo& p : Network::service().playerListOthers()) {
        if (!p.nickName.empty()) who = p.nickName;
      }
    }
  }
  return who + " won with the " + characterTitle(winner);
}

void PauseMenuScript::onSaveReplay() {
  std::string shown;
  if (!gameReplay::last) {
    shown = "This game has no replay (it was resumed part way)";
  } else if (!gameReplay::saver) {
    shown = "Replays cannot be saved on this device";
  } else {
    std::string error;
    // The saver reports failure by an empty path and puts the reason in error.
    const std::string path = gameReplay::saver(*gameReplay::last, error);
    if (path.empty()) {
      log::warn("the replay could not be saved: {}", error);
      shown = "The replay could not be saved: " + error;
    } else {
      log::info("replay saved to {}", path);
      shown = "Replay saved to " + path;
    }
  }
  if (replaySavedText) replaySavedText->setText(shown);
}

void PauseMenuScript::showWinPanel(bool val, const std::string& textVal, bool isPlayerWin) {
  if (val && replaySavedText) replaySavedText->setText("");
  // An empty textVal leaves both texts as they were; the winner's line is also left alone when the
  // panel is being hidden.
  if (!textVal.empty() && winAlertText) winAlertText->setText(textVal);
  if (val && !textVal.empty() && winnerText) winnerText->setText(winnerLine(isPlayerWin));
  if (val && isPlayerWin && !winRecorded_) {
    // One win per board, however often the panel is shown for it.
    winRecorded_ = true;
    winRecord::recordWin();
  }
  setShown(winPanel, val);
  if (val && isPlayerWin && celebration) celebration->play();
  if (isPlayerWin && playSound) {
    // Takes the current volume, so a win in a muted game is silent; stop ends a sound still
    // playing before the new one starts.
    playSound->setVolume(GameConfi::vol);
    playSound->stop();
    playSound->playOneShot(userWinSound);
  }
}

void PauseMenuScript::ShowBlocker(bool /*showBlocker*/, const std::string& message) {
  // Every caller passes false and expects the blocker shown.
  if (blockerText) blockerText->setText(message);
  setShown(adBlocker, true);
}

void PauseMenuScript::HideBlocker() { setShown(adBlocker, false); }

void PauseMenuScript::ShowMultiplayerRequestPanel() { setShown(multiPlayerRestartPanel, true); }

// This is a panel of its own: isPauseShow and the banner, which showPauseMenu handles, are not
// touched.
void PauseMenuScript::ShowSettingsScreen(bool canShow) { setShown(multiPlayerPauseMenu, canShow); }

// Only passes the answer on; what follows is up to the subscribers.
void PauseMenuScript::MultiPlayerRestartOption(bool canRestart) { OnUserRestartResponse.raise(canRestart); }
