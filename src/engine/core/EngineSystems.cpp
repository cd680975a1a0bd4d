// The subsystems the engine drives at fixed points of the frame.

#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/ui/GuiPass.h"

namespace s3d {

void Engine::guiPass() { GuiPass::run(*this); }

std::vector<std::pair<int, EngineSystem*>> Engine::systemsSnapshot() const {
  // A system first used inside another's pass (a callback that makes the
  // first animator) registers while the list is walked: walk a copy.
  return systems_;
}

void Engine::addSystem(EngineSystem* system, int priority) {
  systems_.emplace_back(priority, system);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace s3d
