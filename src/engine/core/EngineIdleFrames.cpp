// Idle frames: a headless run goes through stretches in which everything
// sleeps and nothing is due (a wait before a move, the computer's pause
// before its throw). Such a frame keeps time and steps the sleeping world as
// a full frame would, and leaves out the passes that are known to change
// nothing, so the game goes on exactly as it would have.

#include "engine/core/Engine.h"
#include "engine/core/EngineKeyMaker.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/input/InputState.h"

#include <algorithm>
#include <limits>

namespace s3d {

bool Engine::nothingHappensNow() {
  if (!pendingStart_.empty() || sceneToStart_ || !pendingLoad_.empty() || !destroyQueue_.empty() ||
      !wakeQueue_.empty() || buildDepth_ > 0) {
    return false;
  }
  if (!input::quiet()) return false;
  // Scheduling a call or starting a routine moves these counters, so an
  // earlier verdict still holds while they stand (a cancel only shortens the
  // lists, which the sizes catch).
  if (verdict_ != Verdict::Unknown && verdictInvokeOrder_ == invokeOrder_ && verdictRoutineId_ == nextRoutineId_ &&
      verdictInvokes_ == invokes_.size() && verdictRoutines_ == routines_.size()) {
    if (verdict_ == Verdict::Busy) return false;
    // An update run in the last idle frame moved its object: what the
    // systems see (the pointer's ray from a camera) may have changed.
    if (!aloneUpdates_.empty() && !systemsIdleAfterMoves()) {
      verdict_ = Verdict::Busy;
      return false;
    }
    return true;
  }
  verdict_ = Verdict::Busy;
  verdictInvokeOrder_ = invokeOrder_;
  verdictRoutineId_ = nextRoutineId_;
  verdictInvokes_ = invokes_.size();
  verdictRoutines_ = routines_.size();

  // A busy stretch (a walk, a tumbling die) keeps one script busy frame
  // after frame: asking it first spares asking every other.
  if (auto* busy = static_cast<Script*>(resolve(lastBusy_))) {
    if (isLive(*busy) && busy->hasStarted() && busy->isActiveAndEnabled() && !busy->idleThisFrame(kEngineKey) &&
        !busy->updateRunsAlone(kEngineKey)) {
      return false;
    }
  }
  lastBusy_ = Handle{};
  bool scriptsIdle = true;
  aloneUpdates_.clear();
  // A script with none of the per-frame callbacks of its own is idle.
  forEachRunningScriptWith(Script::kFrameCallbacks, [&](Script& s) {
    if (!scriptsIdle || s.idleThisFrame(kEngineKey)) return;
    if (s.updateRunsAlone(kEngineKey)) {
      aloneUpdates_.push_back(s.handle());
    } else {
      scriptsIdle = false;
      lastBusy_ = s.handle();
    }
  });
  if (!scriptsIdle) return false;

  constexpr double kNever = std::numeric_limits<double>::infinity();
  double routineDue = kNever;
  for (const RoutineEntry& e : routines_) {
    if (e.dead) continue;
    // A routine whose owner is gone is finished by the next full frame.
    if (!resolve(e.ownerHandle) || !isLive(*e.owner)) return false;
    const auto& promise = e.coroutine.promise();
    if (promise.wait != Routine::WaitKind::Seconds) return false;
    routineDue = std::min(routineDue, promise.resumeAt);
  }
  double gameDue = kNever;
  double unscaledDue = kNever;
  for (const Invoke& i : invokes_) {
    double& due = i.clock == InvokeClock::Game ? gameDue : unscaledDue;
    due = std::min(due, i.due);
  }
  // Last: the pointer's system casts its ray to answer.
  if (!systemsIdle()) return false;
  nextRoutineDue_ = routineDue;
  nextGameDue_ = gameDue;
  nextUnscaledDue_ = unscaledDue;
  verdict_ = Verdict::Idle;
  return true;
}

bool Engine::systemsIdleAfterMoves() const {
  return std::all_of(systems_->begin(), systems_->end(),
                     [](const auto& s) { return !s.second->seesMovedObjects() || s.second->idle(); });
}

bool Engine::systemsIdle() const {
  return std::all_of(systems_->begin(), systems_->end(), [](const auto& s) { return s.second->idle(); });
}

bool Engine::idleFrame(float unscaledDelta) {
  if (!nothingHappensNow()) return false;
  const std::int64_t frameCount = frameCount_;
  const float deltaTime = deltaTime_;
  const float unscaledDeltaTime = unscaledDeltaTime_;
  const double time = time_;
  const double unscaledTime = unscaledTime_;
  advanceClock(unscaledDelta);
  // The same tests the full frame's passes make, so that the frame in which
  // something falls due is a full one.
  const bool due = time_ + kTimeSlack >= nextRoutineDue_ || (time_ - nextGameDue_) + kTimeSlack >= 0 ||
                   (unscaledTime_ - nextUnscaledDue_) + kTimeSlack >= 0;
  // Posted work that falls due now runs in a full frame too.
  if (due || !mainthread::onlyWaiting(unscaledTime_)) {
    frameCount_ = frameCount;
    deltaTime_ = deltaTime;
    unscaledDeltaTime_ = unscaledDeltaTime;
    time_ = time;
    unscaledTime_ = unscaledTime;
    return false;
  }
  runFixedSteps(false);
  // The updates that change only their own script, in their turn.
  for (Handle h : aloneUpdates_) {
    auto* s = static_cast<Script*>(resolve(h));
    if (s && isLive(*s) && s->isActiveAndEnabled()) s->runUpdate(kEngineKey);
  }
  runSystems(EngineSystem::kIdleFrame, [this](EngineSystem& s) { s.idleFrame(deltaTime_, unscaledDeltaTime_); });
  ++idleFrames_;
  return true;
}

}  // namespace s3d
