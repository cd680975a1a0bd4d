// The boot scene and the single instances of the long-lived objects across
// scene loads.
#include <functional>
#include <string>
#include <vector>

#include "app/ServiceSetup.h"
#include "backends/games/LocalGamePlatform.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "scenes/BootScene.h"
#include "scenes/SceneTable.h"
#include "services/AdManager.h"
#include "services/CloudDB.h"
#include "services/GameAnalytics.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

class BootTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    scenes::registerAll();
    // The main menu comes with a later piece of work; a stand-in here.
    SceneManager::registerScene("StartGame", [] { createObject("MainMenuStandIn"); });
  }
};

TEST_F(BootTest, BootMakesTheLongLivedObjectsThenOpensBuildIndexOne) {
  // The loads below use the bare index 0, so this first makes sure that it is the boot scene.
  ASSERT_EQ(SceneManager::buildIndexOf(scenes::kBootScene), 0);
  SceneManager::loadScene(0);
  run.frames(1);  // the load
  // These stop the test before the instances are dereferenced below; an expectation would carry on
  // into a null pointer.
  ASSERT_TRUE(GameServiceHandler::instance);
  ASSERT_TRUE(SaveManager::Instance);
  EXPECT_NE(SaveManager::Instance->gameDataClass, nullptr);
  EXPECT_EQ(GameServiceHandler::instance->cloudDb.get(),
            GameServiceHandler::instance->gameObject().getComponent<CloudDB>());
  ASSERT_NE(GameServiceHandler::instance->adsManager, nullptr);
  run.frames(1);  // starts, then the menu's load at the end of the frame
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
  EXPECT_NE(GameObject::find("MainMenuStandIn"), nullptr);
  // The active scene is now the menu, so these instances hold only if their objects were kept
  // through the scene change.
  EXPECT_TRUE(GameServiceHandler::instance) << "survives the load";
  EXPECT_TRUE(SaveManager::Instance);
  EXPECT_TRUE(GameAnalytics::instance);
}

TEST_F(BootTest, LoadingTheBootSceneAgainStartsNothingTwice) {
  SceneManager::loadScene(0);
  run.frames(2);
  // Sign-in has to end before userId is copied below, or the comparison after the reload could be
  // made against an id that was still going to change.
  finishSignIn();
  // Plain addresses are kept so that the checks after the reload compare identity: an equal but
  // newly made object would fail them.
  GameServiceHandler* handler = GameServiceHandler::instance.get();
  SaveManager* save = SaveManager::Instance();
  GameAnalytics* analytics = GameAnalytics::instance.get();
  AdManager* ads = handler->adsManager.get();
  const std::string userId = handler->userId;
  // Acts as a marker: a record created anew or loaded from disk by a second manager would not
  // carry this change.
  save->gameDataClass->volumeOn = false;  // in memory only

  SceneManager::loadScene(0);
  // One frame more than the first boot needed to reach the menu, which leaves time for anything
  // the second load made to start and be removed.
  run.frames(3);
  EXPECT_EQ(GameServiceHandler::instance.get(), handler);
  EXPECT_EQ(handler->adsManager.get(), ads);
  EXPECT_EQ(handler->userId, userId);
  EXPECT_EQ(SaveManager::Instance(), save);
  EXPECT_FALSE(save->gameDataClass->volumeOn) << "the first manager's record is untouched";
  EXPECT_EQ(GameAnalytics::instance.get(), analytics);
  // The log covers both boots, so a count of one means that the step ran in the first and was not
  // repeated in the second.
  for (const char* step :
       {"Orvek--InitClass--push", "Orvek--InitClass--login", "Orvek--InitAds", "Orvek--CloudDB init"}) {
    EXPECT_EQ(logs.count(step), 1) << step;
  }
  int handlers = 0;
  // The static instance alone would hide a duplicate, so all the engine's objects are searched.
  // Those already marked for destruction are on their way out and are not counted.
  for (const auto& o : Engine::get().objects()) {
    handlers += o->getComponent<GameServiceHandler>() != nullptr && !o->isPendingDestroy() ? 1 : 0;
  }
  EXPECT_EQ(handlers, 1);
}

// Each delay of the embedded services has one owner, the game's settings:
// whatever value it holds there is the one the services run with, with a
// window and headless.
TEST(ServiceDefaults, EverySettingsDelayReachesTheServices) {
  // Each row pairs a settings field, named by a pointer to member so the loop can both read and
  // change it, with a function that picks the matching field from the finished configuration.
  struct Case {
    const char* name;
    double ServiceSettings::*setting;
    std::function<double(const EmbeddedServicesConfig&)> used;
    bool headlessOnly;
  };
  const std::vector<Case> table = {
      {"ad load", &ServiceSettings::adLoadSeconds, [](const auto& c) { return c.ads.loadSeconds; }, false},
      {"rewarded video", &ServiceSettings::rewardedVideoSeconds,
       [](const auto& c) { return c.ads.rewardedPlaySeconds; }, false},
      {"headless ad close", &ServiceSettings::headlessAdAutoCloseSeconds,
       [](const auto& c) { return c.ads.autoCloseSeconds; }, true},
      {"sign-in", &ServiceSettings::signInSeconds, [](const auto& c) { return c.games.signInSeconds; }, false},
      {"score report", &ServiceSettings::scoreReportSeconds, [](const auto& c) { return c.games.reportSeconds; },
       false},
      {"push inbox", &ServiceSettings::pushInboxPollSeconds, [](const auto& c) { return c.push.pollSeconds; }, false},
  };
  for (const Case& c : table) {
    for (const bool headless : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (headless ? ", headless" : ", with a window"));
      // New settings for each pass, so a value changed for one row or mode does not carry over
      // into the next.
      ServiceSettings settings;
      const double standard = settings.*c.setting;
      EXPECT_GT(standard, 0) << "the game's own value";
      if (c.headlessOnly && !headless) {
        // The setting itself is positive here, so the negative result shows that the window mode
        // overrides it and ads do not close by themselves.
        EXPECT_LT(c.used(embeddedServicesConfig(settings, "/tmp/unused", headless)), 0) << "off with a window";
        continue;
      }
      EXPECT_DOUBLE_EQ(c.used(embeddedServicesConfig(settings, "/tmp/unused", headless)), standard);
      // The standard value alone could match a constant repeated on the services' side. A changed
      // one, say 2.25 where the standard is 1, matches only if the setting is really read.
      settings.*c.setting = standard + 1.25;
      EXPECT_DOUBLE_EQ(c.used(embeddedServicesConfig(settings, "/tmp/unused", headless)), standard + 1.25);
    }
  }
}

}  // namespace
}  // namespace s3d
