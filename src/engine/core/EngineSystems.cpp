// The subsystems the engine drives at fixed points of the frame.

#include "engine/core/Engine.h"

#include <algorithm>

#include "platform/log/Log.h"

#include "engine/debug/DebugDrawState.h"
#include "engine/ui/GuiPass.h"

namespace s3d {

void Engine::addBuiltInSystems() {
  // The engine's own systems; the others register on their first use.
  addSystem(&debugdraw::system(), SystemOrder::DebugDraw);
  addSystem(&GuiPass::instance(), SystemOrder::Gui);
}

std::vector<std::pair<SystemOrder, EngineSystem*>> Engine::systemsSnapshot() const {
  // A system first used inside another's pass (a callback that makes the
  // first animator) registers while the list is walked: walk a copy.
  return systems_;
}

void Engine::addSystem(EngineSystem* system, SystemOrder order) {
  if (!system) return;
  if (std::any_of(systems_.begin(), systems_.end(), [&](const auto& s) { return s.second == system; })) {
    log::warn("an engine system registered twice; the first registration stands");
    return;
  }
  systems_.emplace_back(order, system);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace s3d
