// The board's overlay screens: the confirmation prompt's state machine,
// the volume icons, the win panel, the online restart and quit, the
// settings and restart request panels, and the advertisement wait with
// its time-out.
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "engine/core/Engine.h"
#include "engine/device/DeviceControl.h"
#include "platform/audio/MasterGain.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/BoardOverlay.h"
#include "screens/PauseMenuScript.h"
#include "screens/ScreensFixture.h"
#include "screens/WinCelebration.h"
#include "services/AdManager.h"
#include "services/BannerAd.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "services/WinRecord.h"
#include "services/ServiceSettings.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>

#include <memory>

namespace s3d::testing {
namespace {

// Turns seconds into frames for runRealSeconds, which adds 0.5 before the cast so that the count
// rounds to the nearest frame: 0.5 s gives 30 frames, and a product of 11.99 gives 12 instead of
// 11.
constexpr int kFramesPerSecond = 60;

// Fixture for the board's overlay tests. SetUp boots the services, and a test then loads the board
// itself, against the computer or online, after setting the flags the board reads on loading.
// Actions go through click() where the press itself matters, or straight to the PauseMenuScript
// and MainGameObject handlers where a covering panel would be in the way. Results are read from
// the panels, the time scale, the scene name and the fake room's counts.
class PauseMenuTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    boot();
  }
  void loadBoard() { load("boardGame"); }
  void loadOnlineBoard() {
    // The room and the multiplayer flag both have to be in place before the load, since the board
    // sets itself up for its kind of game as it opens.
    room = std::make_unique<FakeRoomService>(true);
    GameConfi::isMultiplayerGame = true;
    loadBoard();
  }
  // The static instance is dereferenced unchecked, so this may be called only while a board is
  // loaded. It is read anew each time, because a restart brings a new script object.
  PauseMenuScript& screens() const { return *PauseMenuScript::classInstance; }
  MainGameObject& controller() const {
    return *GameObject::find("MainGameObject")->getComponent<MainGameObject>();
  }
  std::string question() const { return GameObject::find("alertPanelText")->getComponent<Text>()->text(); }
  std::string blockerText() const { return screens().blockerText->text(); }
  // Runs frames covering this many seconds of unscaled time.
  void runRealSeconds(double seconds) { run.frames(static_cast<int>(seconds * kFramesPerSecond + 0.5)); }

  // Stays null in games against the computer. The fixture owns it, so its counts can still be read
  // after the board has given way to the main menu.
  std::unique_ptr<FakeRoomService> room;
};

// A standard banner, drawn at twice its points on the 720-line reference
// screen, covers the top or the bottom of the screen; the buttons of the
// panels must stay clear of both.
void expectButtonsClearOfTheBannerBands(GameObject& root, const std::string& panel) {
  const float height = static_cast<float>(Screen::height());
  // Scales the banner to the real screen height: a banner of 50 points would take 100 pixels on a
  // screen 720 high and 150 on one 1080 high.
  const float band = static_cast<float>(AdSize::banner().height * 2) * height / 720.0f;
  int buttons = 0;
  // Walks the whole tree with a stack of its own, hidden objects included, so a button that is
  // hidden at the moment still has to keep clear of the bands.
  std::vector<Transform*> open{&root.transform()};
  std::vector<std::pair<std::string, ScreenRect>> shownControls;
  while (!open.empty()) {
    Transform* t = open.back();
    open.pop_back();
    for (Transform* child : t->children()) open.push_back(child);
    // The children were pushed before this test, so buttons nested in plain containers are still
    // reached.
    if (!t->gameObject().getComponent<Button>()) continue;
    const auto* rect = t->gameObject().getComponent<RectTransform>();
    if (!rect) continue;
    ++buttons;
    const auto r = rect->screenRect();
    // Two controls shown at once never overlap: a press must be clearly one.
    if (t->gameObject().activeSelf()) {
      // activeSelf is asked and not activeInHierarchy, because the panel being measured may itself
      // be closed. Buttons that take turns in one place do not clash, as the inactive one is left
      // out. Edges that just touch count as apart: one ending at x = 200 and another starting at
      // 200 pass.
      for (const auto& [other, o] : shownControls) {
        const bool apart = r.max.x <= o.min.x || o.max.x <= r.min.x || r.max.y <= o.min.y || o.max.y <= r.min.y;
        EXPECT_TRUE(apart) << panel << ": \"" << t->gameObject().name() << "\" overlaps \"" << other << "\"";
      }
      shownControls.emplace_back(t->gameObject().name(), r);
    }
    // Screen y grows upwards, so min.y is held against the bottom band and max.y against the top
    // one.
    EXPECT_GE(r.min.y, band) << panel << ": \"" << t->gameObject().name() << "\" reaches the bottom band";
    EXPECT_LE(r.max.y, height - band) << panel << ": \"" << t->gameObject().name() << "\" reaches the top band";
  }
  // Without this a panel with no buttons at all would pass, since none of the checks above would
  // have run.
  EXPECT_GT(buttons, 0) << panel;
}

TEST_F(PauseMenuTest, ThePanelsButtonsStayClearOfTheBannerBands) {
  GameConfi::isAdSkip = true;
  loadBoard();
  // The roots come from the script's own fields, so the panels can be measured without being
  // opened first.
  const std::pair<const char*, GameObject*> panels[] = {
      {"pause menu", screens().myPanelMenu.get()},
      {"win panel", screens().winPanel.get()},
      {"prompt", screens().quitMenuPanel.get()},
  };
  for (const auto& [panel, root] : panels) {
    ASSERT_NE(root, nullptr) << panel;
    expectButtonsClearOfTheBannerBands(*root, panel);
  }
}

TEST_F(PauseMenuTest, RestartThenCancelThenQuitThenConfirmLeavesForTheMainMenu) {
  // With advertisements skipped, quitYes acts at once and the scene can be checked right after the
  // click, with no wait for an advertisement to end.
  GameConfi::isAdSkip = true;
  loadBoard();
  ASSERT_TRUE(click("pausePlayToggleGame"));
  ASSERT_TRUE(shown("myPanelMenu"));
  ASSERT_TRUE(click("onResetGame"));
  EXPECT_EQ(question(), "Are you sure to restart game?");
  // This request decides what quitYes does. The later onExit has to replace it, or confirming
  // "Quit" after a cancelled restart would reload the board.
  EXPECT_TRUE(screens().resetRequested());
  ASSERT_TRUE(click("quitNo"));
  EXPECT_FALSE(shown("quitMenuPanel"));
  EXPECT_TRUE(shown("myPanelMenu")) << "cancel goes back to the pause menu";
  ASSERT_TRUE(click("onExit"));
  EXPECT_EQ(question(), "Are you sure to Quit game?");
  ASSERT_TRUE(click("quitYes"));
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  // This is the flag that lets the main menu offer its rate prompt after a game.
  EXPECT_TRUE(GameConfi::canAskfeedBack);
}

TEST_F(PauseMenuTest, TheBackKeyShowsTheLastQuestionAndConfirmingFollowsIt) {
  GameConfi::isAdSkip = true;
  loadBoard();
  releaseKey(Key::Escape);
  ASSERT_TRUE(shown("quitMenuPanel"));
  EXPECT_EQ(question(), "Leave this game for the main menu?") << "the scene's own text the first time";
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("quitMenuPanel"));

  // Asks for a restart and cancels it. Cancelling hides the prompt but keeps its question, so the
  // back key brings up the restart question, and confirming must do what the text says.
  screens().onResetGame();
  ASSERT_TRUE(click("quitNo"));
  releaseKey(Key::Escape);
  ASSERT_TRUE(shown("quitMenuPanel"));
  EXPECT_EQ(question(), "Are you sure to restart game?");
  // The scene has the same name before and after a restart, so the load count is what shows that a
  // reload took place.
  const int loads = SceneManager::loadCount();
  ASSERT_TRUE(click("quitYes"));
  EXPECT_EQ(SceneManager::loadCount(), loads + 1);
  EXPECT_EQ(SceneManager::activeSceneName(), "boardGame") << "a restart reloads the board";
}

// One starting volume and what must follow from it: soundOn is what the icons show after the load,
// afterToggle the volume after one press. Exactly 1.0 counts as on; anything lower in the cases
// below counts as off, so toggling from 0.5 goes to 1.0 and not to 0.
struct VolumeCase {
  bool online;
  float volume;
  bool soundOn;
  float afterToggle;
};

class VolumeIcons : public PauseMenuTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeIcons, ThePairOfTheKindOfGameShowsTheSound) {
  const VolumeCase c = GetParam();
  // Set before the load, because the icons take their first state from it as the board opens.
  GameConfi::vol = c.volume;
  if (c.online) {
    loadOnlineBoard();
  } else {
    loadBoard();
  }
  auto active = [](const Ref<GameObject>& o) { return o->activeSelf(); };
  // muteIcon is the one shown while the sound is on, and unMuteIcon the one shown while it is off.
  const bool pairOn = active(c.online ? screens().multi_muteIcon : screens().muteIcon);
  const bool pairOff = active(c.online ? screens().multi_unMuteIcon : screens().unMuteIcon);
  EXPECT_EQ(pairOn, c.soundOn);
  EXPECT_EQ(pairOff, !c.soundOn);
  // The other panel's pair shows the same sound: one state everywhere.
  EXPECT_EQ(active(c.online ? screens().muteIcon : screens().multi_muteIcon), c.soundOn);
  EXPECT_EQ(active(c.online ? screens().unMuteIcon : screens().multi_unMuteIcon), !c.soundOn);

  screens().toggleVolume();
  EXPECT_EQ(GameConfi::vol, c.afterToggle);
  EXPECT_EQ(s3d::audio::masterGain(), c.afterToggle) << "the program's own sounds follow the setting";
  EXPECT_EQ(active(screens().multi_muteIcon), c.afterToggle == 1.0f);
  EXPECT_EQ(active(screens().muteIcon), c.afterToggle == 1.0f);
  EXPECT_EQ(save->gameDataClass->volumeOn, c.afterToggle == 1.0f) << "the save keeps it for the next start";
  screens().toggleVolume();
  // A second press goes to the other end and not back to the starting value: 0.5 becomes 1.0 and
  // then 0.0.
  EXPECT_EQ(GameConfi::vol, c.afterToggle == 1.0f ? 0.0f : 1.0f);
  EXPECT_EQ(s3d::audio::masterGain(), GameConfi::vol);
}

// The 0.999 case pins the exact comparison: a test for "nearly full" or a rounded value would show
// the sound as on. Both kinds of game are covered, since each has its own pair of icons.
INSTANTIATE_TEST_SUITE_P(
    KindsAndVolumes, VolumeIcons,
    ::testing::Values(VolumeCase{false, 1.0f, true, 0.0f},
                      VolumeCase{false, 0.0f, false, 1.0f},
                      VolumeCase{false, 0.5f, false, 1.0f},
                      VolumeCase{true, 1.0f, true, 0.0f},
                      VolumeCase{true, 0.999f, false, 1.0f}));

TEST_F(PauseMenuTest, TheEndPanelNamesTheWinnerAndAWinCountsOnceOnTheLeaderboard) {
  // Chosen before the boards load. The winner's line must take its name from the right side: the
  // player's Mummy for a win, the computer's Horse for a loss.
  GameConfi::charPlayer1 = GameConfi::GameChars::Mummy;
  GameConfi::charPlayer2 = GameConfi::GameChars::Horse;
  struct Case {
    bool playerWon;
    const char* text;
    const char* winner;
  };
  // The win stands last so that its board is still loaded when the same win is shown again after
  // the loop; a fresh board would make it a new game.
  const Case cases[] = {{false, "Better luck next time :(", "The computer won with the Horse"},
                        {true, "Won the game!!!", "You won with the Mummy"}};
  for (const Case& c : cases) {
    loadBoard();
    screens().showWinPanel(true, c.text, c.playerWon);
    EXPECT_EQ(GameObject::find("winAlertText")->getComponent<Text>()->text(), c.text);
    EXPECT_EQ(GameObject::find("winnerText")->getComponent<Text>()->text(), c.winner);
  }
  screens().showWinPanel(true, "Won the game!!!", true);  // the same win, shown again
  EXPECT_EQ(winRecord::gamesWon(), 1) << "one won game";
  services->drain();
  run.seconds(0.2);
  load("StartGame");
  ASSERT_TRUE(click("onShowLeaderboard"));
  services->drain();
  // The rows are not there at once after the press, so the test gives them up to 60 frames to
  // appear.
  ASSERT_TRUE(runUntil([] { return GameObject::find("LeaderboardRow0") != nullptr; }, 60));
  const std::string row = GameObject::find("LeaderboardRow0")->getComponent<Text>()->text();
  // The spaces belong to the match, so that a digit 1 inside some other word of the row is not
  // enough.
  EXPECT_NE(row.find("   1"), std::string::npos) << row;
}

TEST_F(PauseMenuTest, TheWinPanelKeepsItsTextForAnEmptyOneAndRestartsItsSound) {
  loadBoard();
  EXPECT_FALSE(shown("winPanel"));
  screens().showWinPanel(true, "Better luck next time :(", false);
  EXPECT_TRUE(shown("winPanel"));
  EXPECT_TRUE(screens().winSoundSource()->voices().empty());
  // An empty text means "keep what is there"; the panel must not go blank when it is shown again
  // without a new message.
  screens().showWinPanel(true, "", false);
  EXPECT_EQ(screens().winAlertText->text(), "Better luck next time :(");
  EXPECT_TRUE(screens().winSoundSource()->voices().empty());

  // A muted win still starts its sound, but at volume 0. That is why the voice can be counted
  // below although nothing is heard.
  GameConfi::vol = 0.0f;
  screens().showWinPanel(true, "Won the game!!!", true);
  // These frames separate the two calls. One voice at position 0 afterwards means that the sound
  // was restarted, neither left running nor doubled by a second voice.
  run.frames(10);
  screens().showWinPanel(true, "Won the game!!!", true);
  AudioSource& sound = *screens().winSoundSource();
  ASSERT_EQ(sound.voices().size(), 1u) << "the second call starts the sound again";
  EXPECT_EQ(sound.voices()[0].clip.name, scenes::board::kWinSoundName);
  EXPECT_EQ(sound.voices()[0].position, 0.0f);
  EXPECT_EQ(sound.volume(), 0.0f);
  screens().showWinPanel(false, "", false);
  EXPECT_FALSE(shown("winPanel"));
}

// The confetti of a win: none for a loss; for a win every piece is out
// and moving within the first second, on the real clock even when the
// game's clock stands still, and all are hidden again once it has ended.
TEST_F(PauseMenuTest, AWinThrowsConfettiThatMovesAndEndsAndALossThrowsNone) {
  loadBoard();
  ASSERT_TRUE(screens().celebration);
  const WinCelebration& confetti = *screens().celebration;
  // Counts by activeInHierarchy, so a piece whose parent is hidden does not count as shown.
  auto shownPieces = [&] {
    int n = 0;
    for (const GameObject* piece : confetti.pieces()) n += piece->activeInHierarchy() ? 1 : 0;
    return n;
  };
  ASSERT_EQ(static_cast<int>(confetti.pieces().size()), WinCelebration::kPieces);
  EXPECT_EQ(shownPieces(), 0) << "nothing before the end";

  screens().showWinPanel(true, "Better luck next time :(", false);
  runRealSeconds(0.5);
  EXPECT_EQ(shownPieces(), 0) << "nothing on a loss";

  // Stops the game's clock before the win, so any movement below has to come from unscaled time.
  Time::setTimeScale(0);
  screens().showWinPanel(true, "Won the game!!!", true);
  EXPECT_EQ(shownPieces(), WinCelebration::kPieces);
  // The starting positions are kept per piece, so that one piece standing still fails by its index
  // even if the others move.
  std::vector<Vec3> before;
  for (const GameObject* piece : confetti.pieces()) before.push_back(piece->transform().position());
  runRealSeconds(0.5);
  EXPECT_EQ(shownPieces(), WinCelebration::kPieces);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_GT(glm::distance(before[i], confetti.pieces()[i]->transform().position()), 0.1f) << "piece " << i;

  // Half a second has already run since the win, so this passes the end of the celebration by that
  // half second.
  runRealSeconds(WinCelebration::kSeconds);
  EXPECT_EQ(shownPieces(), 0) << "all gone once it has ended";
  EXPECT_FALSE(confetti.playing());
  EXPECT_TRUE(shown("winPanel")) << "the panel stays";
  // The time scale is static, so it is put back for whatever runs next.
  Time::setTimeScale(1);
}

TEST_F(PauseMenuTest, PlayingAgainFromTheWinPanelStopsTheSoundAndReloadsTheBoard) {
  GameConfi::isAdSkip = true;
  loadBoard();
  screens().showWinPanel(true, "Won the game!!!", true);
  // Taken after the win panel is up, so that the one extra load counted below belongs to the
  // press.
  const int loads = SceneManager::loadCount();
  ASSERT_TRUE(click("onWinResetButton"));
  run.frames(1);
  EXPECT_EQ(SceneManager::loadCount(), loads + 1);
  EXPECT_EQ(SceneManager::activeSceneName(), "boardGame");
  EXPECT_FALSE(shown("winPanel"));
}

TEST_F(PauseMenuTest, AnOnlineRestartRaisesItsEventOnceKeepsTheBlockerAndLoadsNothing) {
  loadOnlineBoard();
  ASSERT_TRUE(click("ShowSettingsScreen"));
  ASSERT_TRUE(shown("multiPlayerPauseMenu"));
  int raised = 0;
  // The event is static and the lambda refers to a local counter, so the subscription must be
  // removed before the test returns. The fixture's address is the key for doing so.
  PauseMenuScript::OnUserRestart.subscribe(this, [&] { ++raised; });
  ASSERT_TRUE(click("onResetGame"));
  ASSERT_TRUE(click("quitYes"));
  EXPECT_TRUE(shown("adBlocker"));
  // While the advertisement is awaited the game runs at a tenth of its speed. The request itself
  // must not go out yet; it is counted after the advertisement has been closed.
  EXPECT_EQ(Time::timeScale(), 0.1f);
  // The interstitial comes up; the player closes it.
  ASSERT_TRUE(runUntil([&] { return button("close") != nullptr; }, 120));
  // Counted just before the closing press, so any scene load caused by the end of the
  // advertisement would show up in the comparison further down.
  const int loads = SceneManager::loadCount();
  ASSERT_TRUE(click("close"));
  run.frames(2);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Time::timeScale(), 1.0f);  // the request waits at full speed
  EXPECT_EQ(room->sentCount("RPC_RequestForRestartGame"), 1);
  EXPECT_TRUE(shown("adBlocker"));
  EXPECT_EQ(blockerText(), " Restart Request Pending...");
  EXPECT_FALSE(shown("quitMenuPanel"));
  EXPECT_FALSE(screens().isPauseShow);
  EXPECT_FALSE(screens().resetRequested());
  // Long after: the time-out was cancelled with the wait, so nothing more.
  runRealSeconds(PauseMenuScript::kAdWaitTimeOutSeconds * 2);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(room->sentCount("RPC_RequestForRestartGame"), 1);
  EXPECT_EQ(SceneManager::loadCount(), loads);
  EXPECT_EQ(room->leaves(), 0);
  PauseMenuScript::OnUserRestart.unsubscribe(this);
}

TEST_F(PauseMenuTest, AnOnlineQuitLeavesTheRoomBeforeTheMainMenuLoads) {
  GameConfi::isAdSkip = true;
  loadOnlineBoard();
  // Starts at -1 to tell "the main menu was not loaded" apart from 0, "loaded while still in the
  // room".
  int leavesWhenLoaded = -1;
  SceneManager::sceneLoaded.subscribe(this, [&](const void*, const SceneLoadedArgs& args) {
    // Records the count at the moment of the load. Reading it after the frame could not show the
    // order, since a late leave would give 1 as well.
    if (args.name == "StartGame") leavesWhenLoaded = room->leaves();
  });
  screens().onExit();
  screens().quitYes();
  run.frames(1);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  EXPECT_EQ(leavesWhenLoaded, 1);
  SceneManager::sceneLoaded.unsubscribe(this);
}

TEST_F(PauseMenuTest, TheRequestPanelAnswersThroughItsEventAndDoesNothingWithoutSubscribers) {
  loadBoard();
  // States the condition the next call relies on: with no subscriber, even an acceptance must
  // leave the board as it is.
  ASSERT_EQ(PauseMenuScript::OnUserRestartResponse.count(), 0u);
  screens().MultiPlayerRestartOption(true);  // a game against the computer: nobody listens
  EXPECT_EQ(SceneManager::activeSceneName(), "boardGame");

  // Starts over, so that the online half runs on a newly booted engine with nothing left from the
  // first board.
  Engine::get().reset();
  boot();
  loadOnlineBoard();
  // Plays the other device's part: the request reaches the board's view as a message, and the
  // panel is looked at one frame later.
  room->receive(MainGameObject::kViewId, "RPC_RequestForRestartGame", {});
  run.frames(1);
  ASSERT_TRUE(shown("multiPlayerRestartPanel"));
  ASSERT_TRUE(click("MultiPlayerRestartOption"));  // the topmost of the two: decline
  EXPECT_EQ(room->sentCount("RPC_DeclineRestart"), 1);
  EXPECT_EQ(blockerText(), "Exiting game..");
}

TEST_F(PauseMenuTest, AcceptingTheRequestAsksBothDevicesToRestart) {
  loadOnlineBoard();
  // Set before the answer, as this test looks at the message sent and not at what it would do if
  // it came back here.
  room->setLoopback(false);
  room->receive(MainGameObject::kViewId, "RPC_RequestForRestartGame", {});
  run.frames(1);
  // Found by object name, because both answers share one handler name and click() would press the
  // topmost, which declines.
  Button* accept = GameObject::find("MultiPlayerRestartOptionTrueButton")->getComponent<Button>();
  ASSERT_NE(accept, nullptr);
  accept->click();
  EXPECT_EQ(room->sentCount("RPC_RestartGame"), 1);
}

TEST_F(PauseMenuTest, TheSettingsControlOpensAndClosesTheOnlinePanel) {
  loadOnlineBoard();
  EXPECT_TRUE(shown("settingsButton"));
  EXPECT_FALSE(shown("multiPlayerPauseMenu"));
  // Both controls call the same handler with different arguments. The press goes to the topmost,
  // so the same click opens the panel the first time and closes it the second.
  ASSERT_TRUE(click("ShowSettingsScreen"));  // the board's own control: true
  EXPECT_TRUE(shown("multiPlayerPauseMenu"));
  ASSERT_TRUE(click("ShowSettingsScreen"));  // the panel's close control: false
  EXPECT_FALSE(shown("multiPlayerPauseMenu"));
}

TEST_F(PauseMenuTest, ThePauseMenuComesWithItsBannerAndGoesWithTheResume) {
  loadBoard();
  ASSERT_TRUE(click("pausePlayToggleGame"));
  EXPECT_TRUE(shown("myPanelMenu"));
  // Against the computer a pause stops the clock altogether, unlike the slow pace of the
  // advertisement wait. Resuming has to undo three things: the menu, the time scale and the
  // banner.
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_NE(handler->adsManager->bannerAd->bannerView, nullptr);
  ASSERT_TRUE(click("resumeGame"));
  EXPECT_FALSE(shown("myPanelMenu"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(handler->adsManager->bannerAd->bannerView, nullptr);
}

// Online the other device plays on, so pausing freezes nothing here: the
// menu comes and goes (by its resume, the resume image or the back key)
// with the match running at full speed.
TEST_F(PauseMenuTest, OnlineThePauseMenuFreezesNothing) {
  loadOnlineBoard();
  ASSERT_TRUE(click("pausePlayToggleGame"));
  EXPECT_TRUE(shown("myPanelMenu"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  ASSERT_TRUE(click("resumeGame"));
  EXPECT_FALSE(shown("myPanelMenu"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // Called on the controller directly, so the menu lying over the board's control does not matter.
  // The first call opens the menu, the second closes it.
  controller().pausePlayToggleGame();
  EXPECT_TRUE(shown("myPanelMenu"));
  controller().pausePlayToggleGame();  // the resume image
  EXPECT_FALSE(shown("myPanelMenu"));
  controller().pausePlayToggleGame();
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("myPanelMenu"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // Shows that closing by the back key also updated the controller's idea of being paused. Had it
  // not, this call would count as a resume and the menu would stay hidden.
  controller().pausePlayToggleGame();  // opens again after the back key closed it
  EXPECT_TRUE(shown("myPanelMenu"));
}

TEST_F(PauseMenuTest, TheBackKeyOverThePauseMenuResumesAndTheResumeImageClosesTheMenuToo) {
  loadBoard();
  ASSERT_TRUE(click("pausePlayToggleGame"));
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("myPanelMenu"));
  // The back key also opens the quit prompt, so the one release that closes the menu must not go
  // on to do that as well.
  EXPECT_FALSE(shown("quitMenuPanel"));
  EXPECT_EQ(Time::timeScale(), 1.0f);

  // Resumed past the menu, by the board's own control under it.
  controller().pausePlayToggleGame();
  // Makes sure the first toggle really paused; otherwise the second would be the one opening the
  // menu, and the checks after it would mean something else.
  ASSERT_TRUE(screens().isPauseShow);
  controller().pausePlayToggleGame();
  EXPECT_FALSE(screens().isPauseShow);
  EXPECT_FALSE(shown("myPanelMenu"));
}

TEST_F(PauseMenuTest, WithAdvertisingOffTheWaitEndsAtTheTimeOutOnTheRealClock) {
  Engine::get().reset();
  // Cleared between the reset and the boot, so that the services start without an advertisement
  // unit. No end of an advertisement will then arrive, and the time-out is what ends the wait.
  ServiceSettings::current().aAdUnitId.clear();
  boot();
  loadBoard();
  screens().onExit();
  screens().quitYes();
  ASSERT_TRUE(screens().isInvoking("adWaitingTimeOut"));
  EXPECT_EQ(Time::timeScale(), 0.1f);
  // Stops 0.2 s short of the limit; the 0.4 s run afterwards ends 0.2 s beyond it. The time scale
  // is 0.1 here, so a delay on the game's clock would not be over by then.
  runRealSeconds(PauseMenuScript::kAdWaitTimeOutSeconds - 0.2);
  EXPECT_EQ(SceneManager::activeSceneName(), "boardGame") << "still waiting (a scaled delay would wait ten times longer)";
  runRealSeconds(0.4);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  EXPECT_TRUE(logs.contains("no end of the advertisement"));
}

TEST_F(PauseMenuTest, AnAdThatFailsToLoadEndsTheWaitAtOnce) {
  // The services are started again after this, so they come up offline and the advertisement fails
  // to load.
  device::setReachabilityOverride(Reachability::NotReachable);
  Engine::get().reset();
  startServices(testConfig());
  boot();
  loadBoard();
  screens().onExit();
  screens().quitYes();
  ASSERT_TRUE(runUntil([] { return SceneManager::activeSceneName() == "StartGame"; }, 60));
  // The missing message shows that the failure ended the wait and the time-out did not.
  EXPECT_FALSE(logs.contains("no end of the advertisement"));
}

TEST_F(PauseMenuTest, TheSceneLoadedHandlerCancelsAPendingTimeOut) {
  loadBoard();
  screens().onExit();
  screens().quitYes();
  ASSERT_TRUE(screens().isInvoking("adWaitingTimeOut"));
  // The handler is called by hand with made-up load arguments and no scene is loaded. The board
  // and its script stay alive, so the handler itself must have cancelled the timer, not the
  // script's removal.
  screens().destroyTimerOnLoad(nullptr, SceneLoadedArgs{"StartGame", 1, 0});
  EXPECT_FALSE(screens().isInvoking("adWaitingTimeOut"));
}

TEST_F(PauseMenuTest, ConfirmingTwiceWhileWaitingAsksForOneAdvertisement) {
  loadOnlineBoard();
  int raised = 0;
  PauseMenuScript::OnUserRestart.subscribe(this, [&] { ++raised; });
  screens().onResetGame();
  screens().quitYes();
  // The second confirmation comes while the first is still waiting. It must not subscribe again,
  // or the one closing press below would raise the restart event twice.
  screens().quitYes();
  EXPECT_EQ(AdManager::OnAdEnd.count(), 1u);
  ASSERT_TRUE(runUntil([&] { return button("close") != nullptr; }, 120));
  ASSERT_TRUE(click("close"));
  run.frames(2);
  EXPECT_EQ(raised, 1);
  PauseMenuScript::OnUserRestart.unsubscribe(this);
}

}  // namespace
}  // namespace s3d::testing
