// Game time, the time scale and the fixed steps.

#include "engine/core/Engine.h"

#include <cmath>

#include "platform/log/Log.h"

namespace s3d {

void Engine::runFixedSteps() {
  fixedAccumulator_ += deltaTime_;
  // A slow frame must not snowball into ever more steps.
  constexpr int kMaxStepsPerFrame = 16;
  int steps = 0;
  while (fixedAccumulator_ + kTimeSlack >= kFixedStep && timeScale_ > 0) {
    if (steps == kMaxStepsPerFrame) {
      fixedAccumulator_ = 0;
      break;
    }
    fixedAccumulator_ -= kFixedStep;
    fixedTime_ += kFixedStep;
    ++steps;
    inFixedStep_ = true;
    runPendingStarts();
    forEachLiveScript([](Script& s) {
      if (s.started_ && s.isActiveAndEnabled()) s.fixedUpdate();
    });
    for (auto& [priority, system] : systemsSnapshot()) system->fixedStep(kFixedStep);
    inFixedStep_ = false;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::setTimeScale(float scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    log::warn("time scale {} refused; it must be a finite number of at least 0", scale);
    return;
  }
  timeScale_ = scale;
}

}  // namespace s3d
