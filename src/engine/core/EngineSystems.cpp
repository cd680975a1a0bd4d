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

void Engine::addSystem(EngineSystem* system, SystemOrder order) {
  if (!system) return;
  if (std::any_of(systems_->begin(), systems_->end(), [&](const auto& s) { return s.second == system; })) {
    log::warn("an engine system registered twice; the first registration stands");
    return;
  }
  // A new list: a walk under way keeps the one it began with.
  auto systems = std::make_shared<SystemList>(*systems_);
  systems->emplace_back(order, system);
  std::stable_sort(systems->begin(), systems->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (systemWalks_ > 0) retiredSystems_.push_back(std::move(systems_));
  systems_ = std::move(systems);
}

}  // namespace s3d
