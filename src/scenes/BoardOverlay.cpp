#include "scenes/BoardOverlay.h"

#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "models/Confetti.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "screens/PauseMenuScript.h"
#include "screens/WinCelebration.h"

using namespace s3d;

namespace scenes::board {
namespace {

constexpr float kPauseRaise = 20;

// The pair of volume icons of a panel: sound on, sound off; each toggles.
void volumeIcons(GameObject& parent, PauseMenuScript& screens, const std::string& prefix, Vec2 position,
                 Ref<GameObject>& on, Ref<GameObject>& off) {
  on = kit::iconButton(parent, screens, "toggleVolume", "soundOn", {0.5f, 1}, position, {90, 90}, prefix + "muteIcon");
  off = kit::iconButton(parent, screens, "toggleVolume", "soundOff", {0.5f, 1}, position, {90, 90},
                        prefix + "unMuteIcon");
}

}  // namespace

void buildBoardOverlay(MainGameObject& controller) {
  // Over the board's canvas: while paused, the pause menu's resume control
  // lies exactly over the board's own resume image, which it replaces.
  GameObject& ui = kit::canvas("OverlayCanvas", 10);
  auto& screens = createObject("PauseMenu").addComponent<PauseMenuScript>();

  // The pause menu of a game against the computer.
  GameObject* pauseRoot = nullptr;
  // Raised by 20 and 500 high, so that the card stays clear of the banner
  // the pause menu brings at the foot of the screen and its bottom row
  // clear of the resume control.
  GameObject& pause = kit::prompt(ui, "myPanelMenu", {560, 500}, &pauseRoot);
  pause.getComponent<RectTransform>()->setAnchoredPosition({0, kPauseRaise});
  kit::label(pause, "pauseTitle", "Paused", {0.5f, 1}, {0, -50}, {500, 60}, 44);
  {
    Ref<GameObject> on, off;
    volumeIcons(pause, screens, "", {-170, -130}, on, off);
    screens.muteIcon = on;
    screens.unMuteIcon = off;
  }
  // Where the board's resume image stands (centre, 60 below the middle,
  // 160 square), in the overlay's coordinates: the panel is centred too.
  kit::iconButton(pause, screens, "resumeGame", "resumeIcon", {0.5f, 0.5f}, {0, -60 - kPauseRaise}, {160, 160},
                  "resumeButton");
  kit::button(pause, screens, "onResetGame", "Restart", {0.5f, 0}, {-135, 46}, {230, 64}, kit::kSecondary);
  kit::button(pause, screens, "onExit", "Main menu", {0.5f, 0}, {135, 46}, {230, 64}, kit::kSecondary);
  kit::button(pause, screens, "gotoZorvane", "More games", {0.5f, 1}, {120, -130}, {220, 56}, kit::kSecondary);
  screens.myPanelMenu = *pauseRoot;

  // The online match's settings panel.
  GameObject* settingsRoot = nullptr;
  GameObject& settings = kit::prompt(ui, "multiPlayerPauseMenu", {560, 420}, &settingsRoot);
  kit::label(settings, "settingsTitle", "Settings", {0.5f, 1}, {0, -50}, {500, 60}, 44);
  {
    Ref<GameObject> on, off;
    volumeIcons(settings, screens, "multi_", {0, -140}, on, off);
    screens.multi_muteIcon = on;
    screens.multi_unMuteIcon = off;
  }
  kit::button(settings, screens, "onResetGame", "Restart", {0.5f, 0}, {-135, 60}, {230, 64}, kit::kSecondary,
              "multiRestartButton");
  kit::button(settings, screens, "onExit", "Leave match", {0.5f, 0}, {135, 60}, {230, 64}, kit::kSecondary,
              "multiExitButton");
  kit::button(settings, screens, "ShowSettingsScreen", false, "Close", {0.5f, 0}, {0, 140}, {230, 60});

  // The win panel, with the source that plays the win sound.
  GameObject* winRoot = nullptr;
  GameObject& win = kit::prompt(ui, "winPanel", {640, 430}, &winRoot);
  screens.winAlertText = kit::label(win, "winAlertText", "Won the game!!!", {0.5f, 1}, {0, -80}, {600, 80}, 48);
  screens.winnerText = kit::label(win, "winnerText", "", {0.5f, 1}, {0, -150}, {600, 50}, 30);
  kit::button(win, screens, "onWinResetButton", "Play again", {0.5f, 0}, {-150, 70}, {260, 70}, kit::kAccent,
              "winResetButton");
  kit::button(win, screens, "onExit", "Main menu", {0.5f, 0}, {150, 70}, {260, 70}, kit::kSecondary, "winExitButton");
  kit::button(win, screens, "onSaveReplay", "Save replay", {0.5f, 0}, {0, 150}, {260, 52}, kit::kSecondary,
              "winSaveReplayButton");
  screens.replaySavedText = kit::label(win, "replaySavedText", "", {0.5f, 0}, {0, 205}, {620, 36}, 18);
  winRoot->addComponent<AudioSource>();
  screens.winPanel = *winRoot;
  screens.userWinSound = {kWinSoundName, 1.2f, {SoundRecipe::Kind::Chime, 523.25f, 1046.5f, 0.8f}};
  // The confetti of a win, thrown from the middle of the board so that it
  // rains around the panel, which is drawn over it.
  GameObject& confetti = createObject("winCelebration");
  confetti.transform().setPosition((boardModel::positionOf(1) + boardModel::positionOf(10) + boardModel::positionOf(91) +
                                    boardModel::positionOf(100)) *
                                   0.25f);
  auto& celebration = confetti.addComponent<WinCelebration>();
  celebration.build(models::confettiPieceModel());
  screens.celebration = celebration;

  // The restart request of the other player.
  GameObject* requestRoot = nullptr;
  GameObject& request = kit::prompt(ui, "multiPlayerRestartPanel", {640, 300}, &requestRoot);
  kit::label(request, "requestText", "Your opponent asks to play again.", {0.5f, 1}, {0, -80}, {600, 70}, 32);
  kit::button(request, screens, "MultiPlayerRestartOption", true, "Play again", {0.5f, 0}, {-150, 60}, {260, 66});
  kit::button(request, screens, "MultiPlayerRestartOption", false, "No, leave", {0.5f, 0}, {150, 60}, {260, 66},
              kit::kSecondary);

  // The confirmation prompt, over every panel it may be opened from.
  GameObject* quitRoot = nullptr;
  GameObject& quit = kit::prompt(ui, "quitMenuPanel", {600, 300}, &quitRoot);
  // The back key opens the prompt without a question of its own; until a
  // control sets one, it asks about the quit the back key leads to.
  screens.alertPanelText = kit::label(quit, "alertPanelText", "Leave this game for the main menu?", {0.5f, 1},
                                      {0, -80}, {560, 70}, 32);
  kit::button(quit, screens, "quitYes", "Yes", {0.5f, 0}, {-135, 60}, {230, 66});
  kit::button(quit, screens, "quitNo", "No", {0.5f, 0}, {135, 60}, {230, 66}, kit::kSecondary);
  screens.quitMenuPanel = *quitRoot;

  // The blocker, over everything: nothing can be pressed while it is up.
  GameObject& blocker = createObject("adBlocker", &ui.transform());
  blocker.addComponent<RectTransform>().stretch();
  blocker.addComponent<Image>("backdrop").setColor(Color{0, 0, 0, 0.6f});
  screens.blockerText = kit::label(blocker, "blockerText", "Please wait...", {0.5f, 0.5f}, {0, 0}, {900, 80}, 36,
                                   Color::white());
  screens.adBlocker = blocker;

  screens.setMultiPlayerPanels(*requestRoot, *settingsRoot);

  // The board's settings control opens the online settings panel.
  if (GameObject* control = controller.settingsButton.get()) {
    if (auto* b = control->getComponent<Button>()) b->bind(screens, "ShowSettingsScreen", true);
  }
}

}  // namespace scenes::board
