// The services' developer screens, driven through their buttons.
#include <string>

#include "backends/ads/HouseAdNetwork.h"
#include "backends/games/LocalGamePlatform.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/SceneTable.h"
#include "scenes/ServiceTestScene.h"
#include "services/GameServiceHandler.h"
#include "services/SampleAdUIScripts.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

class TestScreens : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    scenes::registerAll();
    SceneManager::registerScene("StartGame", [] { createObject("MainMenuStandIn"); });
  }
  // Boots the services, then opens the test screens.
  void open(bool withServices = true) {
    // Scene 0 runs and the sign-in finishes before the test scene loads. With false that step is
    // skipped, and the buttons have no started services behind them.
    if (withServices) {
      SceneManager::loadScene(0);
      run.frames(2);
      finishSignIn();
    }
    SceneManager::loadScene(scenes::kServiceTestScene);
    run.frames(2);
  }
  bool press(const std::string& operation) {
    GameObject* b = GameObject::find(operation + "Button");
    if (!b) return false;
    // The click goes to the button's centre on screen, not straight to the component, so an ad
    // lying over the button can take it. The result is false if no such button exists or the click
    // is not taken.
    const bool clicked = UiSystem::instance().clickAt(b->getComponent<RectTransform>()->screenRect().center());
    run.frames(1);
    return clicked;
  }
  std::string rewardCount() { return GameObject::find(scenes::kRewardCountLabel)->getComponent<Text>()->text(); }
  bool adShown(const char* name) { return GameObject::find(name) != nullptr; }
};

TEST_F(TestScreens, StoreThenLoadLogsTheSampleRecord) {
  open();
  ASSERT_TRUE(press("StoreOnDB"));
  // The store has to finish before the load is pressed, or the load could find no record yet.
  services->drain();
  ASSERT_TRUE(press("LoadServerData"));
  services->drain();
  run.frames(2);
  EXPECT_TRUE(logs.contains("380---5"));
  EXPECT_TRUE(logs.contains(R"({"levelNo":0,"startCount":3}---{"levelNo":1,"startCount":4})"));
  // Level 0 must be logged as 0--3 and level 4 as 4--7, each exactly once.
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(logs.count(std::to_string(level) + "--" + std::to_string(level + 3)), 1) << level;
  }
}

TEST_F(TestScreens, LoadingAPlayerWithNoRecordLogsValueNotFound) {
  open();
  ASSERT_TRUE(press("LoadServerData"));
  services->drain();
  run.frames(2);
  EXPECT_EQ(logs.count("Value not found"), 1);
}

TEST_F(TestScreens, ShowButtonsBeforeAnyLoadDoNothing) {
  open();
  ASSERT_TRUE(press("ShowFullScreenAd"));
  ASSERT_TRUE(press("ShowRwdAd"));
  // Thirty frames leave room for an ad that would appear late, not just in the frame of the click.
  run.frames(30);
  EXPECT_FALSE(adShown(houseads::kInterstitialObject));
  EXPECT_FALSE(adShown(houseads::kRewardedObject));
}

TEST_F(TestScreens, ARewardedVideoWatchedToTheEndCountsOnce) {
  open();
  EXPECT_EQ(rewardCount(), "0");
  ASSERT_TRUE(press("LoadRwdAd"));
  // The load needs time to finish, since showing an ad that isn't loaded does nothing.
  run.seconds(0.2);
  ASSERT_TRUE(press("ShowRwdAd"));
  ASSERT_TRUE(adShown(houseads::kRewardedObject));
  run.seconds(1.1);
  GameObject* close = GameObject::find(houseads::kCloseButton);
  ASSERT_TRUE(UiSystem::instance().clickAt(close->getComponent<RectTransform>()->screenRect().center()));
  run.frames(2);
  EXPECT_TRUE(logs.contains("Orvek--TriggerOnAdEnd--Ad Closed----AdError"));
  EXPECT_EQ(rewardCount(), "1") << "two ends, one reward";
}

TEST_F(TestScreens, TheOtherButtonsReachTheirServices) {
  open();
  ASSERT_TRUE(press("ShowBannerAd"));
  ASSERT_TRUE(press("LoadAndPlayFullScreenAd"));
  run.seconds(0.2);
  EXPECT_TRUE(adShown(houseads::kBannerObject));
  EXPECT_TRUE(adShown(houseads::kInterstitialObject));
  // The interstitial covers the screen: its close first.
  GameObject* close = GameObject::find(houseads::kCloseButton);
  ASSERT_TRUE(UiSystem::instance().clickAt(close->getComponent<RectTransform>()->screenRect().center()));
  run.frames(2);

  ASSERT_TRUE(press("PostScroreToLeaderBoard"));
  // The score report is answered some time after the click, so the test waits for its log line
  // before opening the board that must list the score.
  ASSERT_TRUE(runUntil([&] { return logs.contains("orvek--ReportScore-----success--True"); }));
  ASSERT_TRUE(press("ShowLeaderBoard"));
  run.frames(1);
  ASSERT_NE(GameObject::find(std::string(leaderboardscreen::kRowPrefix) + "0"), nullptr);
  EXPECT_EQ(GameObject::find(std::string(leaderboardscreen::kRowPrefix) + "0")->getComponent<Text>()->text(),
            "1. Tester   20");
  // This click is made on the component itself and doesn't depend on where the button lies on
  // screen.
  GameObject::find(leaderboardscreen::kCloseButton)->getComponent<Button>()->click();
  run.frames(1);

  // LoadGame comes last because it leaves the test scene, and the other buttons go with it.
  ASSERT_TRUE(press("LoadGame"));
  run.frames(1);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

TEST_F(TestScreens, WithoutTheServicesEveryButtonIsHarmless) {
  open(false);
  // LoadGame is left out of the list: it would change the scene, and the later presses and the
  // reward label need this one.
  for (const char* op : {"PostScroreToLeaderBoard", "ShowLeaderBoard", "StoreOnDB", "LoadServerData", "ShowBannerAd",
                         "LoadAndPlayFullScreenAd", "LoadFullScreenAd", "ShowFullScreenAd", "LoadAndPlayRwdSAdd",
                         "LoadRwdAd", "ShowRwdAd"}) {
    EXPECT_TRUE(press(op)) << op;
  }
  // Two seconds is longer than the other tests allow for loading an ad and watching it, so a late
  // ad or reward would show up here.
  run.seconds(2);
  EXPECT_FALSE(adShown(houseads::kInterstitialObject));
  EXPECT_EQ(rewardCount(), "0");
}

}  // namespace
}  // namespace s3d
