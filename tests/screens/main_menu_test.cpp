// The main menu: the rate prompt over visits and runs, the back key, the
// banner, the leftover room service, and the ways out of the menu.
#include "board/GameConfi.h"
#include "engine/core/Engine.h"
#include "engine/device/DeviceControl.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/ui/Text.h"
#include "online/KeptSeat.h"
#include "online/NetRoomFn.h"
#include "screens/LandMenu.h"
#include "screens/ScreensFixture.h"
#include "services/AdManager.h"
#include "services/BannerAd.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "services/ServiceSettings.h"

#include "platform/storage/StoredSettings.h"

#include <ctime>
#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

// Fixture for the main menu tests. SetUp boots the services but loads no scene, so a test can set
// flags, the save record or reachability first and then load "StartGame", which reads them as it
// opens. Tests press buttons by handler name with click() and look at panels by object name with
// shown(). The GameConfi flags are static and outlive a scene load, which is how one visit to the
// menu affects the next.
class MainMenuTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    boot();
  }
  // Back on the menu after a game left through its menus.
  void returnFromGame() {
    // Raised by hand in place of playing a game; confirming a quit on the board leaves the same
    // flag up. It has to be set before the load, because the menu decides about the prompt as it
    // opens.
    GameConfi::canAskfeedBack = true;
    load("StartGame");
  }
  // Looked up again on each call, since a load replaces the scene's objects. The result is
  // dereferenced unchecked, so "StartGame" must be loaded.
  LandMenu& menu() const { return *GameObject::find("LandMenu")->getComponent<LandMenu>(); }
  std::string storePage() const {
    return ServiceSettings::current().storePageAddress(Device::applicationIdentifier());
  }
};

TEST_F(MainMenuTest, TheFirstVisitNeverOffersRatingWhateverTheRecordSays) {
  // With a record that already said "rated", the missing prompt below would prove nothing about
  // the first visit.
  ASSERT_FALSE(save->gameDataClass->isFeedBackDone);
  load("StartGame");
  EXPECT_FALSE(shown("rateMyApp"));
  EXPECT_TRUE(shown("newGamePanel"));
  EXPECT_TRUE(GameConfi::isAppOpened);
}

// Follows canAskfeedBack through its cycle: raised by leaving a game, lowered by closing the
// prompt, still down after a plain load, and raised again by the next game left.
TEST_F(MainMenuTest, ClosingThePromptHidesItUntilTheNextGameHasBeenLeft) {
  returnFromGame();
  EXPECT_TRUE(shown("rateMyApp"));
  ASSERT_TRUE(click("onCloseRate"));
  EXPECT_FALSE(shown("rateMyApp"));
  EXPECT_FALSE(GameConfi::canAskfeedBack);
  load("StartGame");  // back without playing
  EXPECT_FALSE(shown("rateMyApp"));
  returnFromGame();
  EXPECT_TRUE(shown("rateMyApp"));
}

TEST_F(MainMenuTest, RatingOfflineOpensTheStoreButRemembersNothing) {
  device::setReachabilityOverride(Reachability::NotReachable);
  returnFromGame();
  ASSERT_TRUE(click("onRateApp"));
  EXPECT_FALSE(shown("rateMyApp"));
  EXPECT_EQ(openedUrls, std::vector<std::string>{storePage()});
  // Neither the flag of this run nor the saved record may change offline; if either did, the next
  // return from a game would no longer ask.
  EXPECT_FALSE(GameConfi::ratedApp);
  EXPECT_FALSE(save->gameDataClass->isFeedBackDone);
  returnFromGame();
  EXPECT_TRUE(shown("rateMyApp"));
}

TEST_F(MainMenuTest, RatingOnlineIsRememberedAlsoByTheNextRunOfTheGame) {
  returnFromGame();
  ASSERT_TRUE(click("onRateApp"));
  EXPECT_EQ(openedUrls, std::vector<std::string>{storePage()});
  EXPECT_TRUE(GameConfi::ratedApp);
  EXPECT_TRUE(save->gameDataClass->isFeedBackDone);
  returnFromGame();
  EXPECT_FALSE(shown("rateMyApp"));

  // A new run: the process-wide flags start over, the record is read back.
  Engine::get().reset();
  // The engine's reset leaves this static flag alone, so it is cleared by hand as a new process
  // would have it. Otherwise the hidden prompt below could be due to the flag and not to the
  // record read back from storage.
  GameConfi::ratedApp = false;
  boot();
  ASSERT_TRUE(save->gameDataClass->isFeedBackDone);
  returnFromGame();
  EXPECT_FALSE(shown("rateMyApp"));
}

TEST_F(MainMenuTest, TheBackKeyClosesHelpThenOpensAndClosesTheQuitPrompt) {
  load("StartGame");
  ASSERT_TRUE(click("onShowHelpMenu"));
  ASSERT_TRUE(shown("helpMenuPanel"));
  // One release closes one thing: the first takes the help panel and must not open the quit prompt
  // in the same step.
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("helpMenuPanel"));
  EXPECT_FALSE(shown("quitMenuPanel"));
  releaseKey(Key::Escape);
  EXPECT_TRUE(shown("quitMenuPanel"));
  // The panel and the menu's own answer are checked together, so that the two cannot drift apart.
  EXPECT_TRUE(menu().quitShown());
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("quitMenuPanel"));
  EXPECT_FALSE(menu().quitShown());
}

TEST_F(MainMenuTest, WithHelpAndQuitBothOpenTheBackKeyClosesOnlyTheQuitPrompt) {
  returnFromGame();
  // The handlers are called directly, as an open panel can cover the buttons that a click would
  // need. With the rate prompt this puts three overlays up, and one key release must pick the quit
  // prompt.
  menu().onShowHelpMenu();
  menu().onQuitGame();
  releaseKey(Key::Escape);
  EXPECT_FALSE(shown("quitMenuPanel"));
  EXPECT_TRUE(shown("helpMenuPanel"));
  EXPECT_TRUE(menu().helpShown());
  EXPECT_TRUE(shown("rateMyApp")) << "the key leaves the rate prompt alone";
}

TEST_F(MainMenuTest, TheHelpPanelTellsHowToPlay) {
  load("StartGame");
  ASSERT_TRUE(click("onShowHelpMenu"));
  GameObject* text = GameObject::find("helpText");
  ASSERT_NE(text, nullptr);
  const std::string help = text->getComponent<Text>()->text();
  for (const char* fragment : {"box 100", "ladder", "snake", "It's Your Turn", "exact"}) {
    EXPECT_NE(help.find(fragment), std::string::npos) << fragment;
  }
  ASSERT_TRUE(click("onHelpCloseBtn"));
  EXPECT_FALSE(shown("helpMenuPanel"));
}

TEST_F(MainMenuTest, TheMenuAsksForABottomBannerUnlessAdsAreSkipped) {
  load("StartGame");
  EXPECT_NE(handler->adsManager->bannerAd->bannerView, nullptr);
  // Takes down the first visit's banner, so that a null view after the second load means that no
  // new one was asked for.
  handler->adsManager->ClearAds();
  GameConfi::isAdSkip = true;
  load("StartGame");
  EXPECT_EQ(handler->adsManager->bannerAd->bannerView, nullptr);
}

TEST_F(MainMenuTest, OpeningTheMenuEndsALeftoverRoomConnectionAndResetsTime) {
  ConnectedRoomService room;
  // The slow pace the board uses while it waits for an advertisement; a menu opened from there
  // must run at full speed again.
  Time::setTimeScale(0.1f);
  load("StartGame");
  EXPECT_EQ(room.disconnects, 1);
  EXPECT_FALSE(room.isConnected());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  load("StartGame");
  EXPECT_EQ(room.disconnects, 1) << "nothing left to end the second time";
}

TEST_F(MainMenuTest, TheButtonsLeadToTheirScenesAndTheSisterGame) {
  load("StartGame");
  ASSERT_TRUE(click("gotoZorvane"));
  EXPECT_EQ(openedUrls,
            std::vector<std::string>{ServiceSettings::current().storePageAddress("com.orvek.zorvane")});
  ASSERT_TRUE(click("onQuitGame"));
  // click() returns false when something covers the button, so the same press works once onQuitNo
  // has closed the prompt.
  EXPECT_FALSE(click("onNewGame")) << "the quit prompt covers the main panel";
  ASSERT_TRUE(click("onQuitNo"));
  ASSERT_TRUE(click("onNewGame"));
  EXPECT_EQ(SceneManager::activeSceneName(), "PlayerSelection");
}

// A seat of an online match kept on this device (its program was killed
// mid-match) is offered as the way back, which goes through the lobby; a
// seat forgotten, or too old to be kept, is not offered.
TEST_F(MainMenuTest, AKeptSeatOffersTheWayBackToTheMatchThroughTheLobby) {
  load("StartGame");
  EXPECT_FALSE(menu().returnShown());
  keptSeat::store("pals", "a-token");
  load("StartGame");
  EXPECT_TRUE(menu().returnShown());
  // The flag is static; clearing it first means that a true value can come from nothing but this
  // press.
  NetRoomFn::returnAsked = false;
  ASSERT_TRUE(click("onReturnToMatch"));
  run.frames(1);
  EXPECT_TRUE(NetRoomFn::returnAsked);
  EXPECT_EQ(SceneManager::activeSceneName(), "Lobby");
  NetRoomFn::returnAsked = false;
  keptSeat::forget();
  load("StartGame");
  EXPECT_FALSE(menu().returnShown());
  // Stored over an hour ago: no match is kept that long.
  keptSeat::store("pals", "a-token");
  // Dates the seat one second past kOfferSeconds. This comes after store(), and the seat itself is
  // still kept, so its age alone explains why it is not offered.
  StoredSettings::setString("onlineSeat.storedAt", std::to_string(std::time(nullptr) - keptSeat::kOfferSeconds - 1));
  load("StartGame");
  EXPECT_FALSE(menu().returnShown());
}

TEST_F(MainMenuTest, QuitYesAsksTheApplicationToEnd) {
  load("StartGame");
  ASSERT_TRUE(click("onQuitGame"));
  ASSERT_TRUE(click("onQuitYes"));
  EXPECT_TRUE(Device::quitRequested());
  // The request belongs to the process, not the scene, and would still stand in the next test.
  device::clearQuitRequest();
}

TEST_F(MainMenuTest, WithoutTheServicesTheMenuStillStarts) {
  // Throws away the services that SetUp booted, and boot() is not called again. The log is cleared
  // as well, so the message checked below comes from this load.
  Engine::get().reset();
  logs.clear();
  load("StartGame");
  EXPECT_TRUE(shown("newGamePanel"));
  EXPECT_TRUE(logs.contains("no services object"));
}

}  // namespace
}  // namespace s3d::testing
