// Calls scheduled by name, on game time or on unscaled time.

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace s3d {

void Engine::scheduleInvoke(Script& script, std::string_view name, float delay, InvokeClock clock) {
  if (!script.hasOperation(name)) {
    log::error("{} has no operation named \"{}\" to schedule", script.typeName(), name);
    return;
  }
  if (!std::isfinite(delay)) {
    log::warn("{} scheduled \"{}\" with a delay of {}; it runs without delay", script.typeName(), name, delay);
    delay = 0;
  }
  if (delay < 0) delay = 0;
  // On game time a call counts from the caller's time: the step's own time
  // inside a fixed step, which is within a step of the frame's.
  const double now = clock == InvokeClock::Game ? time() : unscaledTime_;
  invokes_.push_back({script.handle(), std::string(name), now + delay, invokeOrder_++, clock});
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
  // How long past its due time a call is, on its own clock; the calls of
  // one pass run longest-overdue first, then in the order they were made.
  auto overdue = [this](const Invoke& i) { return (i.clock == InvokeClock::Game ? time_ : unscaledTime_) - i.due; };
  std::vector<Invoke> due;
  for (const Invoke& i : invokes_) {
    if (overdue(i) + kTimeSlack >= 0) due.push_back(i);
  }
  if (due.empty()) return;
  std::sort(due.begin(), due.end(), [&](const Invoke& a, const Invoke& b) {
    const double lateA = overdue(a);
    const double lateB = overdue(b);
    return lateA != lateB ? lateA > lateB : a.order < b.order;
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
