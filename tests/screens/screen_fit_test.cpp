// Every screen fits the window from a portrait phone to a 4K monitor: no
// control and no panel, hidden ones included, reaches past an edge.
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace s3d::testing {
namespace {

// Loads each listed scene at four window sizes and checks the screen rectangle of the objects that
// carry a button, an input field or an image with the sprite "panel". mustFit makes that choice,
// and the parameterised test walks the engine's whole object list with it, which is how hidden
// controls are covered too. The window size is set before each load, so a scene starts at the size
// it is checked against. Objects without a RectTransform are passed over.
bool mustFit(const GameObject& object) {
  if (object.getComponent<Button>() || object.getComponent<InputField>()) return true;
  const auto* image = object.getComponent<Image>();
  return image && image->sprite() == "panel";
}

struct FitCase {
  const char* scene;
  bool online;
};

// GoogleTest finds this overload through the argument's namespace and prints the scene name for a
// parameter instead of its raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.scene; }

class ScreenFitTest : public ScreensTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ScreenFitTest, NothingReachesPastAnEdgeFromPortraitToFourK) {
  const FitCase c = GetParam();
  boot();
  // Declared outside the size loop so that one connected room outlives all four loads of an online
  // scene.
  std::unique_ptr<ConnectedRoomService> room;
  if (c.online) room = std::make_unique<ConnectedRoomService>();
  for (const auto& [width, height] :
       {std::pair{480, 800}, std::pair{800, 450}, std::pair{1280, 720}, std::pair{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Engine::get().setScreenSize(width, height);
    load(c.scene);
    for (const auto& object : Engine::get().objects()) {
      if (!mustFit(*object)) continue;
      const auto* rect = object->getComponent<RectTransform>();
      if (!rect) continue;
      const ScreenRect r = rect->screenRect();
      // Half a pixel of rounding is allowed on each side: at width 480 a right edge of 480.5
      // passes and 480.6 fails.
      EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= width + 0.5f && r.max.y <= height + 0.5f)
          << c.scene << ": \"" << object->name() << "\" spans " << r.min.x << "," << r.min.y << " to " << r.max.x
          << "," << r.max.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenFitTest,
                         ::testing::Values(FitCase{"StartGame", false}, FitCase{"PlayerSelection", false},
                                           FitCase{"Lobby", true}, FitCase{"OnlineSelection", true},
                                           FitCase{"boardGame", false}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace s3d::testing
