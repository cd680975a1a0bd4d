// Runs the onGui pass of every active script once per frame against the
// current immediate-mode GUI: the window's (drawn with Dear ImGui), a
// test's recording driver, or, headless, one that lays nothing out.
// An ordinary engine system, in the after-lateUpdate phase.
#pragma once

#include "engine/core/EngineSystem.h"

namespace s3d {

class Gui;

class GuiPass final : public EngineSystem {
 public:
  // The engine registers it when it is made.
  static GuiPass& instance();
  // The GUI used from the next pass on; nullptr returns to the headless one.
  static void setGui(Gui* gui);

  void afterLateUpdate() override;
  // Headless, the pass draws nothing: the scripts' own onGui answer for
  // themselves (Script::idleThisFrame). A real or recording GUI keeps every
  // frame.
  bool idle() const override;

 private:
  GuiPass() = default;
};

}  // namespace s3d
