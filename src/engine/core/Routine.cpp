#include "platform/core/Routine.h"

#include "engine/core/Engine.h"
#include "platform/log/Log.h"

#include <cstdlib>

namespace s3d {

void Routine::promise_type::unhandled_exception() {
  log::error("a timed routine let an exception escape; scripts must not throw");
  std::abort();
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::Seconds;
  resumeAt = Engine::get().time() + static_cast<double>(w.seconds);
  suspendedFrame = Engine::get().frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  suspendedFrame = Engine::get().frameCount();
  return {};
}

namespace detail {
namespace {
// Routines run on the main thread only; a condition lives here from its
// WaitUntil's construction to the await that follows it.
std::function<bool()>& stash() {
  static auto* condition = new std::function<bool()>();
  return *condition;
}
}  // namespace

void stashCondition(std::function<bool()> condition) { stash() = std::move(condition); }
std::function<bool()> takeStashedCondition() { return std::exchange(stash(), nullptr); }
}  // namespace detail

std::suspend_always Routine::promise_type::await_transform(WaitUntil) {
  wait = WaitKind::Until;
  condition = detail::takeStashedCondition();
  suspendedFrame = Engine::get().frameCount();
  return {};
}

}  // namespace s3d
