// The full-screen ad after "Play again", clicked through the window as a
// person clicks: the click that asked for the ad lands where the ad's action
// now stands, and must open nothing until the action is armed.
#include "TestWindow.h"
#include "backends/ads/HouseAdNetwork.h"
#include "frontend/Window.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "services/AdManager.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace s3d {
namespace {

class AdActionWindowTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    s3d::testing::openTestWindow(window);
  }
  void TearDown() override {
    ads.reset();
    window.close();
    ServicesTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  void push(Uint32 type, Vec2 at) { s3d::testing::pushPointer(window, type, at); }
  // Shows the interstitial through the window's frames; where its action is.
  Vec2 showInterstitial() {
    const ServiceSettings& s = ServiceSettings::current();
    ads = std::make_unique<AdManager>();
    ads->InitAds(false, s.aAdUnitId, s.aBannerId, s.aFullBannerId, s.aRwdVideoId);
    ads->LoadFullScreenAd(true);
    for (int i = 0; i < 720 && !GameObject::find(houseads::kInterstitialObject); ++i) frames(1);
    const GameObject* action = GameObject::find(houseads::kOpenButton);
    EXPECT_NE(action, nullptr) << "the interstitial never appeared";
    return action ? action->getComponent<RectTransform>()->screenRect().center() : Vec2{};
  }

  frontend::Window window;
  std::unique_ptr<AdManager> ads;
};

TEST_F(AdActionWindowTest, AClickTheMomentTheAdAppearsOpensNothingAndOneAfterItArmsOpensIt) {
  const Vec2 at = showInterstitial();
  ASSERT_FALSE(HasFailure());
  const int armFrames = static_cast<int>(std::ceil(houseads::kActionArmSeconds * 60)) + 2;

  // The stray click: pressed and released on the action within the moment.
  push(SDL_MOUSEMOTION, at);
  frames(1);
  push(SDL_MOUSEBUTTONDOWN, at);
  frames(1);
  push(SDL_MOUSEBUTTONUP, at);
  frames(2);
  EXPECT_TRUE(openedUrls.empty()) << "a click within the moment opened the ad";

  // A press that began before the action was armed and ends after it does
  // not count either: the player never aimed at the ad.
  push(SDL_MOUSEBUTTONDOWN, at);
  frames(armFrames);
  push(SDL_MOUSEBUTTONUP, at);
  frames(2);
  EXPECT_TRUE(openedUrls.empty()) << "a press held across the arming opened the ad";

  // Once armed, a deliberate click opens the advertised page.
  push(SDL_MOUSEBUTTONDOWN, at);
  frames(1);
  push(SDL_MOUSEBUTTONUP, at);
  frames(2);
  EXPECT_EQ(openedUrls.size(), 1u) << "the armed action did not open the page";
}

}  // namespace
}  // namespace s3d
