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

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  condition = std::move(w.condition);
  suspendedFrame = Engine::get().frameCount();
  return {};
}

}  // namespace s3d
