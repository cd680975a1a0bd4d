/*
 * Builds a developer screen with two columns of buttons, each column driving one script. The
 * builder creates the canvas, then for each side creates a script object and passes it to the
 * column helper, which lays out the panel and binds a button to each named operation. After that a
 * press goes straight to the script, and nothing here runs again until the scene is next built.
 */
#include "scenes/ServiceTestScene.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SampleAdUIScripts.h"
#include "services/SampleUIScripts.h"

namespace scenes {
namespace {

using s3d::Color;
using s3d::GameObject;
using s3d::Vec2;

GameObject& element(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject& o = s3d::createObject(name, &parent.transform());
  o.addComponent<s3d::RectTransform>().place(anchor, position, size);
  return o;
}

s3d::Text& label(GameObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
                 Vec2 size, float fontSize) {
  auto& t = element(parent, name, anchor, position, size).addComponent<s3d::Text>(text);
  t.setFontSize(fontSize);
  return t;
}

// A column of buttons, one per operation, under a title.
GameObject& column(GameObject& canvas, const std::string& title, float x, s3d::Script& target,
                   const std::vector<std::pair<std::string, std::string>>& buttons) {
  GameObject& panel = element(canvas, title + "Panel", {x, 0.5f}, {0, 0}, {420, 660});
  panel.addComponent<s3d::Image>().setColor(Color{0.16f, 0.2f, 0.3f, 1});
  label(panel, title + "Title", title, {0.5f, 1}, {0, -36}, {400, 48}, 32);
  // Offsets run down from the panel's top edge: buttons 62 high every 74 units leave gaps of 12.
  // Seven buttons end at -544, short of the reward count at -620 (40 above the foot of the 660
  // panel), so an eighth at -618 would land on it.
  float y = -100;
  for (const auto& [operation, caption] : buttons) {
    GameObject& b = element(panel, operation + "Button", {0.5f, 1}, {0, y}, {360, 62});
    b.addComponent<s3d::Image>().setColor(Color{0.9f, 0.9f, 0.94f, 1});
    // The operation string is the key for the binding, so it must match the script's registered
    // name letter for letter, odd spellings included.
    b.addComponent<s3d::Button>().bind(target, operation);
    label(b, operation + "Caption", caption, {0.5f, 0.5f}, {0, 0}, {360, 62}, 24).setColor(Color::black());
    y -= 74;
  }
  return panel;
}

void buildServiceTest() {
  GameObject& canvas = s3d::createObject("ServiceTestCanvas");
  canvas.addComponent<s3d::Canvas>(1280.0f, 720.0f);

  auto& services = s3d::createObject("SampleUI").addComponent<SampleUIScripts>();
  column(canvas, "Services", 0.27f, services,
         {{"PostScroreToLeaderBoard", "Post score 20"},
          {"ShowLeaderBoard", "Show leaderboard"},
          {"StoreOnDB", "Store record"},
          {"LoadServerData", "Load record"},
          {"LoadGame", "Back to the game"}});

  auto& ads = s3d::createObject("SampleAdUI").addComponent<SampleAdUIScripts>();
  GameObject& adsPanel = column(canvas, "Ads", 0.73f, ads,
                                {{"ShowBannerAd", "Banner at the top"},
                                 {"LoadAndPlayFullScreenAd", "Interstitial now"},
                                 {"LoadFullScreenAd", "Load interstitial"},
                                 {"ShowFullScreenAd", "Show interstitial"},
                                 {"LoadAndPlayRwdSAdd", "Rewarded video now"},
                                 {"LoadRwdAd", "Load rewarded video"},
                                 {"ShowRwdAd", "Show rewarded video"}});
  // The count sits on the ads panel, which is why the column helper returns its panel. The script
  // holds the label through txt.
  ads.txt = label(adsPanel, kRewardCountLabel, "0", {0.5f, 0}, {0, 40}, {360, 44}, 30);
}

}  // namespace

void registerServiceTestScene() { s3d::SceneManager::registerScene(kServiceTestScene, buildServiceTest); }

}  // namespace scenes
