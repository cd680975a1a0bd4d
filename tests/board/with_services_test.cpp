// The board with the long-lived services object alive, as a real start has
// it: pausing clears the ads through the services' facade.
#include "board/MainGameObject.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "scenes/SceneTable.h"
#include "services/AdManager.h"
#include "services/BannerAd.h"
#include "services/GameServiceHandler.h"
#include "support/BoardFixture.h"
#include "support/ServicesFixture.h"

namespace s3d::testing {
namespace {

// Runs the board scene together with the services object, which each test creates and signs in
// before loading the board, so the object has to outlive the scene change. A banner is then loaded
// and the pause toggled through the controller, and the banner view and the time scale show what
// the pause did.
class BoardWithServices : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    restoreGameDefaults();
    scenes::registerAll();
  }
};

TEST_F(BoardWithServices, PausingTheBoardClearsTheBannerAndResumingKeepsTheServicesAlive) {
  GameServiceHandler& handler = makeServicesObject();
  finishSignIn();
  SceneManager::loadScene("boardGame");
  run.frames(2);
  ASSERT_TRUE(GameServiceHandler::instance) << "the services object survives the board's load";
  // The address is compared too: a fresh instance made by the load would pass the check above but
  // leave `handler` and the ads manager taken from it dangling.
  ASSERT_EQ(GameServiceHandler::instance.get(), &handler);

  AdManager& ads = *handler.adsManager;
  ads.LoadBannerAd(false);
  // The view appears only some frames after the request, so its arrival is awaited; the `bannerAd`
  // test first keeps the poll from dereferencing null.
  ASSERT_TRUE(runUntil([&] { return ads.bannerAd && ads.bannerAd->bannerView != nullptr; }));

  auto* controller = GameObject::find("MainGameObject")->getComponent<MainGameObject>();
  controller->pausePlayToggleGame();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // The pause clears every ad; the pause menu then asks for its own banner.
  EXPECT_NE(ads.bannerAd->bannerView, nullptr);
  controller->pausePlayToggleGame();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  run.frames(5);
  EXPECT_EQ(ads.bannerAd->bannerView, nullptr) << "the pause menu's banner goes with the menu";
  EXPECT_TRUE(GameServiceHandler::instance);
}

TEST_F(BoardWithServices, WithAdsSkippedThePauseLeavesTheBannerAlone) {
  GameServiceHandler& handler = makeServicesObject();
  finishSignIn();
  SceneManager::loadScene("boardGame");
  run.frames(2);
  AdManager& ads = *handler.adsManager;
  ads.LoadBannerAd(false);
  ASSERT_TRUE(runUntil([&] { return ads.bannerAd && ads.bannerAd->bannerView != nullptr; }));
  // Set only once the banner is up, so loading is unaffected by it. The flag is static and
  // outlives the test, hence the reset below.
  GameConfi::isAdSkip = true;
  GameObject::find("MainGameObject")->getComponent<MainGameObject>()->pausePlayToggleGame();
  EXPECT_NE(ads.bannerAd->bannerView, nullptr);
  GameConfi::isAdSkip = false;
}

}  // namespace
}  // namespace s3d::testing
