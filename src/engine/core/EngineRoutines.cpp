// Timed routines: started, resumed when their waits are over, stopped.

#include "engine/core/Engine.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace s3d {

// The routine runs at once, up to its first wait, before this returns. One that never waits is
// already finished then, and stopping its id does nothing. A refused start gives a default id.
RoutineId Engine::startRoutine(Script& owner, Routine routine) {
  if (!routine.valid()) return {};
  if (!isLive(owner) || !owner.gameObject().activeInHierarchy()) {
    log::warn("{} on \"{}\" cannot start a routine while its object is inactive", owner.typeName(),
              owner.gameObject().name());
    return {};
  }
  RoutineId id{nextRoutineId_++};
  // The entry takes over the coroutine frame, which finishRoutine destroys. The handle is kept
  // beside the pointer to tell whether the owner still exists.
  routines_.push_back({&owner, owner.handle(), routine.release(), id});
  resumeRoutine(routines_.size() - 1);
  return id;
}

void Engine::resumeRoutine(std::size_t index) {
  Routine::Handle h = routines_[index].coroutine;
  // While this is set a stop only leaves a request, since a coroutine must not be destroyed while
  // it is executing; the request is honoured once it suspends.
  routines_[index].running = true;
  h.resume();
  // The vector may have grown while the routine ran.
  RoutineEntry& entry = routines_[index];
  entry.running = false;
  if (entry.stopRequested || h.done()) finishRoutine(entry);
}

void Engine::finishRoutine(RoutineEntry& entry) {
  if (entry.dead) return;
  // The entry is only marked, not erased, because runRoutines and resumeRoutine hold indices into
  // the vector.
  entry.dead = true;
  entry.coroutine.destroy();
}

// Both id and owner must match, so a script cannot stop another's routine.
void Engine::stopRoutine(const Script& owner, RoutineId id) {
  for (RoutineEntry& e : routines_) {
    if (e.dead || e.id.value != id.value || e.ownerHandle != owner.handle()) continue;
    if (e.running) {
      e.stopRequested = true;
    } else {
      finishRoutine(e);
    }
  }
}

void Engine::stopAllRoutines(const Script& owner) {
  for (RoutineEntry& e : routines_) {
    if (e.dead || e.ownerHandle != owner.handle()) continue;
    if (e.running) {
      e.stopRequested = true;
    } else {
      finishRoutine(e);
    }
  }
}

std::size_t Engine::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.dead; }));
}

void Engine::runRoutines() {
  // Routines started during this pass lie beyond count; startRoutine has already run them to their
  // first wait.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& e = routines_[i];
    if (e.dead) continue;
    // The handle is resolved first, so the owner pointer is not followed once the script is gone.
    if (!resolve(e.ownerHandle) || !isLive(*e.owner)) {
      finishRoutine(e);
      continue;
    }
    auto& promise = e.coroutine.promise();
    // A routine suspended in frame 10 is looked at again in frame 11 at the earliest, even if its
    // wait is already over.
    if (promise.suspendedFrame >= frameCount_) continue;
    bool ready = false;
    switch (promise.wait) {
      case Routine::WaitKind::None:
      case Routine::WaitKind::NextFrame: ready = true; break;
      case Routine::WaitKind::Seconds: ready = time_ + kTimeSlack >= promise.resumeAt; break;
      case Routine::WaitKind::Until: ready = !promise.condition || promise.condition(); break;
    }
    if (ready) resumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return e.dead; });
}

}  // namespace s3d
