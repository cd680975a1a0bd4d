/*
 * Builds the main menu as a tree of canvas controls around one LandMenu script. The script's
 * object is made before the controls, because each button is bound to it by an operation name. The
 * controls that LandMenu switches on and off are handed to it through its fields. From then on a
 * tapped button passes control to LandMenu, and this code has no further part in it.
 */
#include "scenes/MenuScene.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "screens/LandMenu.h"

using namespace s3d;

namespace scenes {

// The extern declaration in MenuScene.h gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file. The line breaks are set by hand: nine lines share
// a label 330 high, about 36 units each at font size 24.
const char* const kHowToPlay =
    "Race the computer, or a friend online, from the start square to box 100.\n"
    "Tap the board to throw the die when it says \"It's Your Turn\".\n"
    "Your character walks as many boxes as the die shows.\n"
    "Stop at the foot of a ladder to climb it; stop on a snake's head and it\n"
    "bites you down to its tail.\n"
    "You need the exact number to land on box 100: a throw that would carry\n"
    "you past it is not played.\n"
    "The first to come to rest on box 100 wins. Pause any time with the button\n"
    "at the bottom right.";

namespace {

void buildMenu() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 1, -10});
  camera.addComponent<Camera>().setBackgroundColor({0.557f, 0.788f, 0.941f, 1});

  auto& menu = createObject("LandMenu").addComponent<LandMenu>();
  GameObject& ui = kit::canvas("MenuCanvas");

  // Raised by 55 from the middle, so that its lowest row stands clear of
  // the banner at the foot of the screen.
  GameObject& main = kit::panel(ui, "newGamePanel", {0.5f, 0.5f}, {0, 55}, {560, 450});
  kit::label(main, "title", "Snakes 3D", {0.5f, 1}, {0, -50}, {520, 70}, 56);
  kit::button(main, menu, "onNewGame", "Play against the computer", {0.5f, 1}, {0, -135}, {440, 70});
  // Two buttons 210 wide, centred at -115 and 115, cover -220 to -10 and 10 to 220, so their outer
  // edges line up with the 440-wide buttons.
  kit::button(main, menu, "OnMultiPlayerBtn", "Play online", {0.5f, 1}, {-115, -215}, {210, 70});
  kit::button(main, menu, "onPassAndPlay", "Pass and play", {0.5f, 1}, {115, -215}, {210, 70});
  kit::button(main, menu, "onShowHelpMenu", "How to play", {0.5f, 1}, {-115, -293}, {210, 60}, kit::kSecondary);
  kit::button(main, menu, "onShowLeaderboard", "Leaderboard", {0.5f, 1}, {115, -293}, {210, 60}, kit::kSecondary);
  kit::button(main, menu, "gotoZorvane", "More games", {0.5f, 1}, {-115, -373}, {210, 60}, kit::kSecondary);
  kit::button(main, menu, "onQuitGame", "Quit", {0.5f, 1}, {115, -373}, {210, 60}, kit::kSecondary);
  // Shown, with the panel grown to hold it, only while a left game is kept.
  GameObject& resume =
      kit::button(main, menu, "onResumeGame", "Resume game", {0.5f, 1}, {0, -453}, {440, 60});
  // The button's centre, 453 below the panel's top, lies outside the height of 450 set above, so
  // it can't be shown without growing the panel.
  resume.setActive(false);
  menu.resumeGameButton = resume;
  // Shown, the same way, while the seat of an online match is kept.
  GameObject& back =
      kit::button(main, menu, "onReturnToMatch", "Return to your match", {0.5f, 0}, {0, 77}, {440, 60});
  // Anchored to the panel's foot, so it moves down as the panel grows. At a height of 450 its
  // centre would be 450 - 77 = 373 below the top, right on the row that holds Quit.
  back.setActive(false);
  menu.returnToMatchButton = back;
  menu.newGamePanel = main;

  // The prompts come after the main panel, so they draw over it; each
  // backdrop takes every hit meant for what lies behind.
  GameObject* helpRoot = nullptr;
  GameObject& help = kit::prompt(ui, "helpMenuPanel", {980, 520}, &helpRoot);
  help.getComponent<RectTransform>()->setAnchoredPosition({0, 40});  // clear of the banner
  kit::label(help, "helpTitle", "How to play", {0.5f, 1}, {0, -44}, {900, 56}, 40);
  // Measured from the box's middle, the text reaches from -153 to 177, between the Close button's
  // top at -173 and the title's lower edge at 188.
  auto& text = kit::label(help, "helpText", kHowToPlay, {0.5f, 0.5f}, {0, 12}, {920, 330}, 24);
  text.setAlignment(TextAlign::Left);
  kit::button(help, menu, "onHelpCloseBtn", "Close", {0.5f, 0}, {0, 56}, {240, 62});
  // The field gets the full-screen backdrop, not the box: hiding the box alone would leave the
  // backdrop taking hits.
  menu.helpMenuPanel = *helpRoot;

  GameObject* rateRoot = nullptr;
  GameObject& rate = kit::prompt(ui, "rateMyApp", {640, 300}, &rateRoot);
  kit::label(rate, "rateQuestion", "Enjoying Snakes 3D?\nRate it in the store!", {0.5f, 1}, {0, -80}, {600, 100},
             30);
  kit::button(rate, menu, "onRateApp", "Rate now", {0.5f, 0}, {-140, 60}, {240, 64});
  kit::button(rate, menu, "onCloseRate", "Not now", {0.5f, 0}, {140, 60}, {240, 64}, kit::kSecondary);
  menu.rateMyApp = *rateRoot;

  GameObject* quitRoot = nullptr;
  GameObject& quit = kit::prompt(ui, "quitMenuPanel", {560, 280}, &quitRoot);
  kit::label(quit, "quitQuestion", "Do you want to quit the game?", {0.5f, 1}, {0, -70}, {520, 60}, 30);
  kit::button(quit, menu, "onQuitYes", "Yes", {0.5f, 0}, {-130, 60}, {220, 64});
  kit::button(quit, menu, "onQuitNo", "No", {0.5f, 0}, {130, 60}, {220, 64}, kit::kSecondary);
  menu.quitMenuPanel = *quitRoot;
}

}  // namespace

// The name must stay equal to entry 1 of buildIndexTable, or that build index would no longer lead
// here.
void registerMenuScene() { SceneManager::registerScene(kMenuScene, buildMenu); }

}  // namespace scenes
