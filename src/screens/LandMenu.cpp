/*
 * Runs the main menu: it puts shared game state back to a neutral start, shows the buttons that
 * apply and loads the scene the player picks. Choices travel through GameConfi and
 * savedGame::pending, which are filled before the scene is loaded. The two optional buttons follow
 * stored data, read by offerResume and offerReturn at the start and again when a press finds the
 * data gone. The quit and help panels each have a flag that changes with them, and the Escape
 * handling goes by those flags.
 */
#include "screens/LandMenu.h"

#include "board/GameConfi.h"
#include "board/SavedGame.h"
#include "board/TokenSpeed.h"
#include "online/KeptSeat.h"
#include "online/NetRoomFn.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/ui/RectTransform.h"
#include "services/AdManager.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "services/ServiceSettings.h"

using namespace s3d;

LandMenu::LandMenu(GameObject& owner) : Script(owner) {
  registerOperation("onNewGame", [this] { onNewGame(); });
  registerOperation("onResumeGame", [this] { onResumeGame(); });
  registerOperation("onReturnToMatch", [this] { onReturnToMatch(); });
  registerOperation("onShowLeaderboard", [this] { onShowLeaderboard(); });
  registerOperation("OnMultiPlayerBtn", [this] { OnMultiPlayerBtn(); });
  registerOperation("onPassAndPlay", [this] { onPassAndPlay(); });
  registerOperation("onShowHelpMenu", [this] { onShowHelpMenu(); });
  registerOperation("onHelpCloseBtn", [this] { onHelpCloseBtn(); });
  registerOperation("onQuitGame", [this] { onQuitGame(); });
  registerOperation("onQuitNo", [this] { onQuitNo(); });
  registerOperation("onQuitYes", [this] { onQuitYes(); });
  registerOperation("resetGame", [this] { resetGame(); });
  registerOperation("onRateApp", [this] { onRateApp(); });
  registerOperation("onCloseRate", [this] { onCloseRate(); });
  registerOperation("gotoZorvane", [this] { gotoZorvane(); });
}

void LandMenu::start() {
  if (!GameConfi::isAppOpened) GameConfi::isAppOpened = true;
  // A game left from its pause or quit screens may have left time slowed.
  Time::setTimeScale(1);
  // The tokens walk at the player's stored speed; a game against the
  // computer or online is the classic two sides.
  tokenSpeed::apply();
  GameConfi::seats.clear();
  resetGame();
  if (!GameConfi::isAdSkip) {
    if (GameServiceHandler::instance && GameServiceHandler::instance->adsManager) {
      GameServiceHandler::instance->adsManager->LoadBannerAd(false);
    } else {
      log::warn("LandMenu: no services object; the bottom banner is not asked for");
    }
  }
  // A missing save manager or record counts as not rated, so the prompt can still appear.
  // canAskfeedBack is set when a board is left (PauseMenuScript::loadAfterAd) and cleared by
  // either answer to the prompt.
  const bool feedBackDone = SaveManager::Instance && SaveManager::Instance->gameDataClass &&
                            SaveManager::Instance->gameDataClass->isFeedBackDone;
  if (!SaveManager::Instance) log::warn("LandMenu: no save manager; the rate prompt reads the record as not rated");
  const bool offerRating = GameConfi::canAskfeedBack && !GameConfi::ratedApp && !feedBackDone;
  if (rateMyApp) rateMyApp->setActive(offerRating);
  disposeLeftoverRoom();
  offerResume();
  offerReturn();
}

void LandMenu::offerReturn() {
  // A seat stored by a program that did not leave its match; the server
  // says whether it is still kept when the player asks.
  const bool kept = keptSeat::load().has_value();
  // Without this test a repeated call would resize the panel again. returnShown_ starts false, so
  // the scene's panel must be sized without this button's row.
  if (kept == returnShown_) return;
  returnShown_ = kept;
  if (returnToMatchButton) returnToMatchButton->setActive(kept);
  growPanel(kept);
}

void LandMenu::onReturnToMatch() {
  // The seat is loaded again because it may have gone since the button was shown; offerReturn then
  // hides the button and shrinks the panel.
  if (!keptSeat::load()) {
    log::warn("LandMenu: no seat of an online match is kept any more");
    offerReturn();
    return;
  }
  log::info("LandMenu: returning to the online match");
  // Set before the load, so that the flag is already there when the lobby starts.
  NetRoomFn::returnAsked = true;
  SceneManager::loadScene("Lobby");
}

void LandMenu::growPanel(bool grow) {
  constexpr float kRow = 80;
  // The height changes by 80 and the position by half of that the other way. With a middle pivot,
  // growing moves the bottom edge down by 80 and leaves the top edge in place: 40 up from the
  // size, 40 down from the move. Shrinking reverses it, and both optional buttons together add
  // 160.
  if (RectTransform* panel = newGamePanel ? newGamePanel->getComponent<RectTransform>() : nullptr) {
    const float by = grow ? kRow : -kRow;
    panel->setSizeDelta(panel->sizeDelta() + Vec2(0, by));
    panel->setAnchoredPosition(panel->anchoredPosition() - Vec2(0, by / 2));
  }
}

void LandMenu::offerResume() {
  const bool resumable = savedGame::load().has_value();
  if (resumable == resumeShown_) return;
  resumeShown_ = resumable;
  if (resumeGameButton) resumeGameButton->setActive(resumable);
  // The panel grows downward by one row to hold the button.
  growPanel(resumable);
}

void LandMenu::onResumeGame() {
  std::optional<SavedGame> game = savedGame::load();
  if (!game) {
    log::warn("LandMenu: the left game can no longer be resumed");
    offerResume();
    return;
  }
  GameConfi::isMultiplayerGame = false;
  GameConfi::charPlayer1 = static_cast<GameConfi::GameChars>(game->seats[0].character);
  GameConfi::charPlayer2 = static_cast<GameConfi::GameChars>(game->seats[1].character);
  // The left game's seats and rules, whatever the menu had chosen since.
  GameConfi::seats = savedGame::seatsOf(*game);
  GameConfi::rules = savedGame::rulesOf(*game);
  // The move comes after seatsOf and rulesOf, which still read the game, and before the load, so
  // pending is filled when the board scene starts.
  savedGame::pending = std::move(game);
  SceneManager::loadScene("boardGame");
}

void LandMenu::disposeLeftoverRoom() {
  // What an online match may leave behind: a connection to the room
  // service. The menu ends it before another game can be started.
  if (NetRoomFn::instance) {
    log::info("LandMenu: disposing of the room service left from an online match");
    NetRoomFn::instance->DestoryNow();
    return;
  }
  RoomService& service = Network::service();
  if (!service.isConnected()) return;
  log::info("LandMenu: disconnecting the room service left from an online match");
  service.disconnect();
}

// One press handles one panel: the quit prompt comes before the help panel, and only with neither
// open does the prompt appear.
void LandMenu::update() {
  if (!Input::getKeyUp(Key::Escape)) return;
  if (isQuitShow) {
    ShowQuitMenu(false);
  } else if (isHelpShow) {
    showHelpMenu(false);
  } else {
    ShowQuitMenu(true);
  }
}

void LandMenu::ShowQuitMenu(bool val) {
  isQuitShow = val;
  if (quitMenuPanel) quitMenuPanel->setActive(val);
}

void LandMenu::showHelpMenu(bool val) {
  isHelpShow = val;
  if (helpMenuPanel) helpMenuPanel->setActive(val);
}

void LandMenu::onNewGame() { SceneManager::loadScene("PlayerSelection"); }
void LandMenu::OnMultiPlayerBtn() { SceneManager::loadScene("Lobby"); }
void LandMenu::onPassAndPlay() { SceneManager::loadScene("PassAndPlay"); }
void LandMenu::onShowHelpMenu() { showHelpMenu(true); }
void LandMenu::onHelpCloseBtn() { showHelpMenu(false); }
void LandMenu::onQuitGame() { ShowQuitMenu(true); }
void LandMenu::onQuitNo() { ShowQuitMenu(false); }
void LandMenu::onQuitYes() { Device::quit(); }

void LandMenu::resetGame() {
  if (newGamePanel) newGamePanel->setActive(true);
  ShowQuitMenu(false);
  showHelpMenu(false);
}

void LandMenu::onRateApp() {
  GameConfi::canAskfeedBack = false;
  // Only an attempt with a network counts as a rating. Offline the store address is still opened
  // and the prompt closes, but nothing is recorded, so the prompt can return after the next game.
  if (GameServiceHandler::isNetAvailable()) {
    GameConfi::ratedApp = true;
    if (SaveManager::Instance) {
      // The record may not exist yet; without this the next line would dereference null.
      if (!SaveManager::Instance->gameDataClass) SaveManager::Instance->gameDataClass = std::make_unique<GameData>();
      SaveManager::Instance->gameDataClass->isFeedBackDone = true;
      SaveManager::Instance->saveData();
    } else {
      log::warn("LandMenu: no save manager; the rating is remembered for this run only");
    }
  }
  const ServiceSettings& settings = ServiceSettings::current();
  Device::openUrl(settings.storePageAddress(Device::applicationIdentifier()));
  if (rateMyApp) rateMyApp->setActive(false);
}

// Closing records no rating: ratedApp and the save stay as they are, so the next board left can
// bring the prompt back.
void LandMenu::onCloseRate() {
  GameConfi::canAskfeedBack = false;
  if (rateMyApp) rateMyApp->setActive(false);
}

void LandMenu::gotoZorvane() {
  Device::openUrl(ServiceSettings::current().storePageAddress(ServiceSettings::current().sisterGamePackageId));
}

void LandMenu::onShowLeaderboard() {
  if (!GameServiceHandler::instance) {
    log::warn("LandMenu: no game services; there is no leaderboard to show");
    return;
  }
  GameServiceHandler::instance->ShowLeaderBoard();
}
