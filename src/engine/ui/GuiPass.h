// Runs the onGui pass of every active script once per frame against the
// current immediate-mode GUI: the window's (drawn with Dear ImGui), a
// test's recording driver, or, headless, one that lays nothing out.
#pragma once

namespace s3d {

class Engine;
class Gui;

class GuiPass {
 public:
  static void run(Engine& engine);
  // The GUI used from the next pass on; nullptr returns to the headless one.
  static void setGui(Gui* gui);
};

}  // namespace s3d
