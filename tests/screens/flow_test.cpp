// The headless flow through every screen: it goes the whole way on a first
// start, and it stops with its reason at a step that cannot be made.
#include "app/Flow.h"
#include "app/Program.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "screens/ScreensFixture.h"
#include "services/SaveManager.h"

#include <gtest/gtest.h>

#include <sstream>

namespace s3d::testing {
namespace {

TEST(FlowRun, FromTheBootSceneBackToTheMainMenuAsTheCommandLineRunsIt) {
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(app::run({"--headless", "--autoplay", "--flow", "--seed", "3"}, out, err), 0) << err.str();
  const std::string said = out.str();
  for (const char* line :
       {"screen \"StartGame\"", "press onNewGame", "screen \"PlayerSelection\"", "press onCharSelection",
        "press onEnemySelection", "screen \"boardGame\"", "press onWinResetButton", "an advertisement is shown",
        "the prompt asks \"Are you sure to Quit game?\"", "the rate prompt is offered", "every step was made"}) {
    EXPECT_NE(said.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(err.str(), "");
}

class FlowTest : public ScreensTest {};

TEST_F(FlowTest, AStepThatCannotBeMadeEndsTheFlowWithItsReason) {
  // This device has rated the game before: the main menu never asks again,
  // so the last step, which expects the rate prompt, cannot be made.
  SaveManager& save = createObject("SaveManager").addComponent<SaveManager>();
  save.gameDataClass->isFeedBackDone = true;
  save.saveData();
  Engine::get().reset();

  std::ostringstream out;
  std::ostringstream err;
  app::FlowOptions options;
  options.seed = 5;
  EXPECT_EQ(app::runFlow(options, out, err), 1);
  EXPECT_NE(err.str().find("step 9 (see the rate prompt on the main menu) cannot be made: the rate prompt after a "
                           "game (\"rateMyApp\") is not shown"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(out.str().find("every step was made"), std::string::npos);
}

}  // namespace
}  // namespace s3d::testing
