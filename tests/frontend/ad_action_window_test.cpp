// The full-screen ad after "Play again", clicked through the window as a
// person clicks: the click that asked for the ad lands where the ad's action
// now stands, and must open nothing until the action is armed.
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
    std::string reason;
    if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
    frontend::WindowOptions options;
    options.frameCap = 0;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
  }
  void TearDown() override {
    ads.reset();
    window.close();
    ServicesTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  void push(Uint32 type, Vec2 at) {
    SDL_Event e{};
    const int x = static_cast<int>(std::lround(at.x));
    const int y = static_cast<int>(std::lround(window.height() - at.y));
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window.windowId();
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = window.windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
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
