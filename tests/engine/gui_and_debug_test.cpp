// The immediate-mode GUI pass and development lines.
#include "engine/debug/DebugDrawState.h"
#include "engine/ui/GuiPass.h"
#include "engine/ui/RecordingGui.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/debug/DebugDraw.h"
#include "platform/ui/Gui.h"
#include "support/EngineTest.h"

namespace s3d {
namespace {

using testing::EngineTest;

// Scripts make GUI calls and draw debug lines while frames run, and the tests then read what those
// frames left behind. A recorder installed in GuiPass takes the calls of Panel's onGui, and a
// click queued on it by label comes back as a true button() result in a later frame. Grid draws
// one line per update, and the list in debugdraw shows how long it lasts.
class Panel : public Script {
 public:
  using Script::Script;
  void onGui(Gui& gui) override {
    gui.beginHorizontal("box");
    if (gui.button("walk")) ++walks;
    gui.button("open");
    gui.endHorizontal();
  }
  int walks = 0;
};

class GuiTest : public EngineTest {
 protected:
  void TearDown() override {
    // The recorder is a local of the test body and is already gone here, so the pass must drop its
    // pointer before the base teardown.
    GuiPass::setGui(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(GuiTest, APassLaysOutEveryFrameAndAClickIsAnsweredOnce) {
  RecordingGui gui;
  GuiPass::setGui(&gui);
  auto& panel = createObject("panel").addComponent<Panel>();
  run.frames(1);
  ASSERT_EQ(gui.lastPass().size(), 4u);
  EXPECT_EQ(gui.lastPass()[0].text, "box");
  EXPECT_EQ(gui.lastPass()[2].text, "open");
  gui.clickNext("walk");
  // The second frame would raise walks to 2 if the click were answered again.
  run.frames(2);
  EXPECT_EQ(panel.walks, 1);
}

TEST_F(GuiTest, HeadlessNothingIsEverClicked) {
  auto& panel = createObject("panel").addComponent<Panel>();
  run.frames(3);
  EXPECT_EQ(panel.walks, 0);
}

class Grid : public Script {
 public:
  using Script::Script;
  void update() override { Debug::drawLine({0, 0, 0}, {10, 0, 0}); }
};

TEST_F(GuiTest, DevelopmentLinesLastOneFrameUnlessGivenADuration) {
  Debug::drawLine({0, 0, 0}, {0, 1, 0}, Color::red(), 0.5f);
  auto& grid = createObject("grid").addComponent<Grid>();
  run.frames(1);
  EXPECT_EQ(debugdraw::lines().size(), 2u);
  grid.setEnabled(false);
  run.frames(1);
  EXPECT_EQ(debugdraw::lines().size(), 1u) << "the grid line was not drawn again";
  run.seconds(0.5);
  EXPECT_TRUE(debugdraw::lines().empty());
}

}  // namespace
}  // namespace s3d
