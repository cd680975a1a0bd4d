/*
 * Gives each running script with an onGui its turn to draw once per frame, and keeps the record
 * that tests read back. One static pointer, shared by setGui, idle and the pass, names the current
 * GUI; while it is null, a GUI that ignores every call is used. A recording GUI is bracketed by
 * beginPass and endPass, so its calls gather in current_ and show in lastPass_ only once the pass
 * is complete.
 */
#include "engine/ui/GuiPass.h"
#include "engine/core/EngineKeyMaker.h"

#include "engine/core/Engine.h"
#include "engine/ui/RecordingGui.h"

#include <algorithm>

namespace s3d {
namespace {

// Headless: nothing is drawn and nothing is ever clicked.
class HeadlessGui final : public Gui {
 public:
  void beginHorizontal(std::string_view) override {}
  void endHorizontal() override {}
  bool button(std::string_view) override { return false; }
  void label(std::string_view) override {}
};

Gui*& current() {
  static Gui* gui = nullptr;
  return gui;
}

}  // namespace

void GuiPass::setGui(Gui* gui) { current() = gui; }

GuiPass& GuiPass::instance() {
  static auto* pass = new GuiPass();
  return *pass;
}

bool GuiPass::idle() const { return current() == nullptr; }

void GuiPass::afterLateUpdate() {
  Engine& engine = Engine::get();
  static HeadlessGui headless;
  Gui& gui = current() ? *current() : headless;
  // Headless, the pass draws into nothing: no need to ask what it is.
  auto* recording = current() ? dynamic_cast<RecordingGui*>(current()) : nullptr;
  if (recording) recording->beginPass();
  engine.forEachRunningScriptWith(Script::kGui, [&](Script& s) { s.runOnGui(kEngineKey, gui); });
  if (recording) recording->endPass();
}

void RecordingGui::beginPass() {
  current_.clear();
  // After the swap pendingClicks_ holds requests that met no button in the previous pass. Clearing
  // it drops them, so a request lives for one pass only.
  clicksThisPass_.swap(pendingClicks_);
  pendingClicks_.clear();
}

void RecordingGui::endPass() { lastPass_ = current_; }

void RecordingGui::beginHorizontal(std::string_view style) {
  current_.push_back({Call::Kind::BeginHorizontal, std::string(style)});
}
void RecordingGui::endHorizontal() { current_.push_back({Call::Kind::EndHorizontal, {}}); }

bool RecordingGui::button(std::string_view label) {
  current_.push_back({Call::Kind::Button, std::string(label)});
  auto it = std::find(clicksThisPass_.begin(), clicksThisPass_.end(), label);
  if (it == clicksThisPass_.end()) return false;
  // One request answers one button, even if several share the label.
  clicksThisPass_.erase(it);
  return true;
}

void RecordingGui::label(std::string_view text) { current_.push_back({Call::Kind::Label, std::string(text)}); }

}  // namespace s3d
