// Every scene that asks for a banner at the foot of the screen keeps all of
// its buttons, hidden panels included, clear of the band the banner covers,
// at the reference size and at a smaller, wider window.
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace s3d::testing {
namespace {

struct SceneCase {
  const char* scene;
  bool online;
  // Only this panel shows with the banner (the board's pause menu); empty:
  // the whole scene does.
  const char* withBanner = "";
};

bool inside(const GameObject& object, const char* root) {
  if (!*root) return true;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (t->gameObject().name() == root) return true;
  }
  return false;
}

// What a player needs: a control, or a panel (a card that holds text).
bool needed(const GameObject& object) {
  if (object.getComponent<Button>()) return true;
  const auto* image = object.getComponent<Image>();
  return image && image->sprite() == "panel";
}

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

class BannerClearanceTest : public ScreensTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(BannerClearanceTest, NoButtonReachesTheBottomBand) {
  const SceneCase c = GetParam();
  boot();
  std::unique_ptr<ConnectedRoomService> room;
  if (c.online) room = std::make_unique<ConnectedRoomService>();
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1000, 600}, std::pair{800, 450}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Engine::get().setScreenSize(width, height);
    load(c.scene);
    // A standard banner is drawn at twice its points on the 720-line
    // reference screen.
    const float band = static_cast<float>(AdSize::banner().height * 2) * static_cast<float>(height) / 720.0f;
    int buttons = 0;
    for (const auto& object : Engine::get().objects()) {
      if (!needed(*object) || !inside(*object, c.withBanner)) continue;
      const auto* rect = object->getComponent<RectTransform>();
      if (!rect) continue;
      ++buttons;
      EXPECT_GE(rect->screenRect().min.y, band) << c.scene << ": \"" << object->name() << "\" reaches the banner";
    }
    EXPECT_GT(buttons, 0) << c.scene;
  }
}

INSTANTIATE_TEST_SUITE_P(ScenesWithABottomBanner, BannerClearanceTest,
                         ::testing::Values(SceneCase{"StartGame", false}, SceneCase{"PlayerSelection", false},
                                           SceneCase{"Lobby", true}, SceneCase{"OnlineSelection", true},
                                           SceneCase{"boardGame", false, "myPanelMenu"}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace s3d::testing
