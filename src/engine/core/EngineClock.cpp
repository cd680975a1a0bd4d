// The one clock: game time, the time scale, the clamp on a frame's time and
// the fixed steps that follow game time.
//
// Game time is the only scaled clock. A frame advances it by its frame time,
// clamped to the largest frame time, times the time scale, and never by more
// than the fixed steps a frame may run can cover. The fixed steps then run
// until the fixed-step time is within one step of game time, so the two
// never drift apart, and a wait or scheduled call begun anywhere (update, a
// fixed step, a routine, a scheduled call) is measured on the same clock.

#include "engine/core/Engine.h"
#include "engine/core/EngineKeyMaker.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace s3d {

void Engine::advanceClock(float unscaledDelta) {
  if (!(unscaledDelta >= 0) || !std::isfinite(unscaledDelta)) {
    log::warn("frame time {} is not a finite non-negative number; using 0", unscaledDelta);
    unscaledDelta = 0;
  }
  ++frameCount_;
  // Unscaled time follows the frames as they came, unclamped: a time-out on
  // it keeps to the wall clock even after a stall.
  unscaledDeltaTime_ = unscaledDelta;
  unscaledTime_ += unscaledDelta;
  const double clamped = std::min(unscaledDelta, maximumDeltaTime_);
  // What the fixed steps of this frame can still cover (some of the last
  // frame's time may be waiting for its step).
  const double room = kMaxFixedStepsPerFrame * static_cast<double>(kFixedStep) - (time_ - fixedTime_);
  const double advance = std::clamp(clamped * timeScale_, 0.0, std::max(room, 0.0));
  deltaTime_ = static_cast<float>(advance);
  time_ += advance;
}

void Engine::runFixedSteps(bool scripts) {
  // A slow frame must not snowball into ever more steps: advanceClock keeps
  // game time within kMaxFixedStepsPerFrame steps of the last one.
  int steps = 0;
  while (timeScale_ > 0 && time_ - fixedTime_ + kTimeSlack >= kFixedStep) {
    fixedTime_ += kFixedStep;
    ++steps;
    inFixedStep_ = true;
    if (scripts) {
      runPendingStarts();
      forEachRunningScriptWith(Script::kFixedUpdate, [](Script& s) { s.runFixedUpdate(kEngineKey); });
    }
    runSystems(EngineSystem::kFixedStep, [](EngineSystem& s) { s.fixedStep(kFixedStep); });
    inFixedStep_ = false;
  }
  fixedStepsThisFrame_ = steps;
}

void Engine::setTimeScale(float scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    log::warn("time scale {} refused; it must be a finite number of at least 0", scale);
    return;
  }
  timeScale_ = scale;
}

void Engine::setMaximumDeltaTime(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    log::warn("largest frame time {} refused; it must be a finite number above 0", seconds);
    return;
  }
  maximumDeltaTime_ = seconds;
}

}  // namespace s3d
