// Calls scheduled by name on game time.

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace s3d {

void Engine::scheduleInvoke(Script& script, std::string_view name, float delay) {
  if (!script.hasOperation(name)) {
    log::error("{} has no operation named \"{}\" to schedule", script.typeName(), name);
    return;
  }
  if (!(delay >= 0) || !std::isfinite(delay)) delay = 0;
  invokes_.push_back({script.handle(), std::string(name), time_ + delay, invokeOrder_++});
}

void Engine::cancelInvoke(const Script& script, std::string_view name) {
  std::erase_if(invokes_, [&](const Invoke& i) { return i.script == script.handle() && i.name == name; });
}

void Engine::cancelAllInvokes(const Script& script) {
  std::erase_if(invokes_, [&](const Invoke& i) { return i.script == script.handle(); });
}

bool Engine::isInvoking(const Script& script, std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Invoke& i) { return i.script == script.handle() && i.name == name; });
}

void Engine::runInvokes() {
  if (invokes_.empty()) return;
  std::vector<Invoke> due;
  for (const Invoke& i : invokes_) {
    if (i.due <= time_ + kTimeSlack) due.push_back(i);
  }
  if (due.empty()) return;
  std::sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (const Invoke& i : due) {
    // An earlier call of this batch may have cancelled this one.
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const Invoke& x) { return x.order == i.order; });
    if (it == invokes_.end()) continue;
    invokes_.erase(it);
    auto* s = static_cast<Script*>(resolve(i.script));
    if (!s || !isLive(*s)) continue;
    s->callOperation(i.name);
  }
}

}  // namespace s3d
