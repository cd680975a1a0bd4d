// How the embedded services' own screens read to a player: the leaderboard
// screen names its board rather than showing the identifier meant for
// machines, and the interstitial's one action is the game's accent button.
#include "backends/ads/HouseAdNetwork.h"
#include "backends/games/LocalGamePlatform.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/AdManager.h"
#include "services/GameServiceHandler.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace s3d {
namespace {

// Drives the leaderboard through GameServiceHandler and the interstitial through AdManager, then
// inspects the live object tree instead of pixels. Both tests create the services object, trigger
// a screen, run frames until its objects should exist, and read the Text or Image components
// beneath a named object. Order matters: sign-in is finished before the leaderboard is asked for,
// and InitAds comes before LoadFullScreenAd.
class OverlayLookTest : public testing::ServicesTest {};

// Every text shown under the named object.
std::vector<std::string> textsUnder(const char* name) {
  std::vector<std::string> texts;
  const GameObject* root = GameObject::find(name);
  // A missing root gives an empty list, just as a root without texts does, so callers must check
  // for emptiness before looping, or their checks would pass without testing anything.
  if (!root) return texts;
  for (const auto& o : Engine::get().objects()) {
    // Objects already marked for destruction can still be in the engine's list, so they are left
    // out.
    if (o->isPendingDestroy() || !o->transform().isChildOf(root->transform())) continue;
    if (const auto* text = o->getComponent<Text>()) texts.push_back(text->text());
  }
  return texts;
}

TEST_F(OverlayLookTest, TheLeaderboardScreenNamesItsBoardAndNeverShowsItsIdentifier) {
  GameServiceHandler& handler = makeServicesObject();
  finishSignIn();
  handler.ShowLeaderBoard();
  run.frames(2);
  const std::vector<std::string> texts = textsUnder(leaderboardscreen::kObject);
  ASSERT_FALSE(texts.empty()) << "the leaderboard screen is not shown";
  const ServiceSettings& settings = ServiceSettings::current();
  EXPECT_NE(std::find(texts.begin(), texts.end(), settings.leaderBoardTitle), texts.end());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(settings.leaderBoardId), std::string::npos) << "\"" << text << "\" shows the identifier";
  }
}

TEST_F(OverlayLookTest, TheInterstitialsActionIsTheAccentButtonWithLightText) {
  makeServicesObject();
  const ServiceSettings& s = ServiceSettings::current();
  AdManager ads;
  ads.InitAds(false, s.aAdUnitId, s.aBannerId, s.aFullBannerId, s.aRwdVideoId);
  ads.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([] { return GameObject::find(houseads::kInterstitialObject) != nullptr; }, 12));
  const GameObject* action = GameObject::find(houseads::kOpenButton);
  ASSERT_NE(action, nullptr);
  const Color face = action->getComponent<Image>()->color();
  // Red must lead green by more than 0.3: a face of (0.8, 0.3, 0.1) passes, while grey or white
  // fails because its channels are equal.
  EXPECT_GT(face.r, face.g + 0.3f) << "the action is in the game's orange accent";
  const Text* caption = action->getComponentInChildren<Text>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Get it now");
  EXPECT_GT(caption->color().r + caption->color().g + caption->color().b, 2.7f) << "the caption is not white";
  // The sRGB relative luminance and contrast ratio of text on its face.
  const auto luminance = [](const Color& c) {
    const auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
  };
  const float light = std::max(luminance(face), luminance(caption->color()));
  const float dark = std::min(luminance(face), luminance(caption->color()));
  // With a pure white caption (luminance 1) the ratio is 1.05 / (face + 0.05), so 4.5 is reached
  // only while the face's luminance is at most about 0.183.
  EXPECT_GE((light + 0.05f) / (dark + 0.05f), 4.5f) << "the caption must read on its face";
}

}  // namespace
}  // namespace s3d
