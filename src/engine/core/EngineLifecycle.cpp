// The scripts' lifecycle: awake, onEnable, start, onDisable as objects wake,
// activate and deactivate.

#include "engine/core/Engine.h"
#include "engine/core/EngineKeyMaker.h"

namespace s3d {

// The queue is swapped out first, so a script queued by one of these starts waits for the next
// call and the loop walks a vector that nothing changes.
void Engine::runPendingStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Handle> batch;
  batch.swap(pendingStart_);
  for (Handle h : batch) {
    auto* s = static_cast<Script*>(resolve(h));
    // A script enabled, disabled and enabled again before its first start is queued twice; the
    // started flag makes the second entry do nothing.
    if (!s || !isLive(*s) || s->lifecycle(kEngineKey).started) continue;
    if (!s->isActiveAndEnabled()) {
      // Disabled again before it started: it starts when next enabled.
      continue;
    }
    // Set before the callback, so that a start which disables and enables its own script does not
    // queue it again.
    s->lifecycle(kEngineKey).started = true;
    runningChanged();
    s->runStart(kEngineKey);
  }
}

// Runs awake once in a script's life, then onEnable if it is enabled and has not had one since its
// last onDisable. Callers check beforehand that the object is active.
void Engine::activateScript(Script& script) {
  if (!script.lifecycle(kEngineKey).awoken) {
    // Set before the call, as awake can lead back here by switching its object off and on; awake
    // would otherwise run twice.
    script.lifecycle(kEngineKey).awoken = true;
    script.runAwake(kEngineKey);
    // awake may have deactivated, disabled or destroyed it.
    if (!isLive(script) || !script.gameObject().activeInHierarchy()) return;
  }
  if (script.enabled() && !script.lifecycle(kEngineKey).enableCalled) {
    script.lifecycle(kEngineKey).enableCalled = true;
    script.runOnEnable(kEngineKey);
    if (!script.lifecycle(kEngineKey).started) pendingStart_.push_back(script.handle());
  }
}

// Pairs with activateScript through enableCalled: no onDisable without an earlier onEnable. The
// flag is cleared before the callback, so a nested deactivation finds nothing left to do.
void Engine::deactivateScript(Script& script) {
  if (script.lifecycle(kEngineKey).enableCalled) {
    script.lifecycle(kEngineKey).enableCalled = false;
    script.runOnDisable(kEngineKey);
  }
}

void Engine::wakeScript(Script& script) {
  if (isLive(script) && script.gameObject().activeInHierarchy()) activateScript(script);
}

void Engine::wake(GameObject& object) {
  // Scripts attached after this walk began are woken by their own attach.
  std::vector<Handle> handles;
  // Handles, not pointers: an awake may attach components, which can reallocate this list, or have
  // some destroyed.
  for (const auto& c : object.components(kEngineKey)) handles.push_back(c->handle());
  for (Handle h : handles) {
    if (auto* s = dynamic_cast<Script*>(resolve(h))) wakeScript(*s);
  }
}

// Expects the cached states of the subtree to be up to date already, as setActive refreshes them
// before calling this.
void Engine::hierarchyActiveChanged(GameObject& object) {
  const bool active = object.activeInHierarchy();
  // Walk the subtree whose effective state follows this object's.
  std::vector<Handle> subtree{object.handle()};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    auto* o = static_cast<GameObject*>(resolve(subtree[i]));
    if (!o) continue;
    for (Transform* child : o->transform().children()) {
      // A child switched off by itself was inactive before and stays so; it and everything below
      // it are left out.
      if (child->gameObject().activeSelf()) subtree.push_back(child->gameObject().handle());
    }
  }
  for (Handle h : subtree) {
    auto* o = static_cast<GameObject*>(resolve(h));
    if (!o) continue;
    std::vector<Handle> components;
    for (const auto& c : o->components(kEngineKey)) components.push_back(c->handle());
    for (Handle ch : components) {
      auto* c = static_cast<Component*>(resolve(ch));
      if (!c || c->destroyRequested()) continue;
      c->runActiveChanged(kEngineKey, active);
      auto* s = dynamic_cast<Script*>(c);
      if (!s) continue;
      if (active) {
        if (buildDepth_ > 0) {
          // Pushed once for each script, so an object may stand in the queue several times;
          // whoever drains the queue drops the repeats.
          wakeQueue_.push_back(o->handle());
        } else {
          activateScript(*s);
        }
      } else {
        deactivateScript(*s);
        // Deactivating an object ends its scripts' routines, whereas merely disabling a script, in
        // scriptEnabledChanged, leaves them running.
        stopAllRoutines(*s);
      }
    }
  }
}

void Engine::scriptEnabledChanged(Script& script) {
  // A script that has not had its awake needs nothing here: activateScript reads enabled when it
  // wakes the script.
  if (!script.gameObject().activeInHierarchy() || buildDepth_ > 0 || !script.lifecycle(kEngineKey).awoken) return;
  if (script.enabled()) {
    activateScript(script);
  } else {
    deactivateScript(script);
  }
}

}  // namespace s3d
