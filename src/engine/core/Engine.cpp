#include "engine/core/Engine.h"
#include "engine/core/EngineKeyMaker.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/input/InputState.h"
#include "platform/log/Log.h"

#include <cmath>

namespace s3d {

Engine& Engine::get() {
  // Never destroyed: the game's static references may be read at exit.
  static Engine* instance = [] {
    // The thread that first reaches the engine is the one that runs frames.
    mainthread::adoptCurrentThread();
    auto* made = new Engine();
    made->addBuiltInSystems();
    return made;
  }();
  return *instance;
}

// ---------------------------------------------------------------- the frame

void Engine::frame(float unscaledDelta) {
  // Scripts run in a full frame: an idle verdict no longer holds.
  verdict_ = Verdict::Unknown;
  // 1. Time, then the frame-start systems.
  advanceClock(unscaledDelta);
  runSystems(EngineSystem::kFrameStart, [](EngineSystem& s) { s.frameStart(); });

  // 2. Input, then the work other threads handed to this one (service
  // events, network messages), so that it all arrives between frames.
  input::beginFrame();
  mainthread::runPosted();

  // 3. Pending starts, then the news that a newly loaded scene has started.
  runPendingStarts();
  announceSceneStarted();

  // 4. Pointer callbacks and the user-interface event system.
  runSystems(EngineSystem::kAfterInput, [](EngineSystem& s) { s.afterInput(); });

  // 5. Fixed steps.
  runFixedSteps();

  // 6. Update.
  runPendingStarts();
  forEachRunningScriptWith(Script::kUpdate, [](Script& s) { s.runUpdate(kEngineKey); });

  // 7. Scheduled calls, then routines.
  runInvokes();
  runRoutines();

  // 8. Animation.
  runSystems(EngineSystem::kAfterUpdate, [this](EngineSystem& s) { s.afterUpdate(deltaTime_); });

  // 9. lateUpdate, then the GUI pass.
  forEachRunningScriptWith(Script::kLateUpdate, [](Script& s) { s.runLateUpdate(kEngineKey); });
  runSystems(EngineSystem::kAfterLateUpdate, [](EngineSystem& s) { s.afterLateUpdate(); });

  // 10. Audio.
  runSystems(EngineSystem::kEndOfFrame, [this](EngineSystem& s) { s.endOfFrame(unscaledDeltaTime_); });

  // 11. Destroys, then a scene load.
  flushDestroys();
  performLoad();
}

const std::vector<Script*>& Engine::passList(unsigned callbacks) {
  PassList* list = &passLists_[callbacks & Script::kFrameCallbacks];
  const std::uint64_t learned = Script::callbacksLearned(kEngineKey);
  if (!list->built || list->scriptsVersion != scriptsVersion_ || list->learned != learned) {
    list->scripts.clear();
    for (Script* s : scripts_) {
      if (s->mayHave(kEngineKey, callbacks)) list->scripts.push_back(s);
    }
    list->scriptsVersion = scriptsVersion_;
    list->learned = learned;
    list->built = true;
  }
  return list->scripts;
}

Engine::RunningList& Engine::runningList(unsigned callbacks) {
  RunningList& list = runningLists_[callbacks & Script::kFrameCallbacks];
  const std::uint64_t learned = Script::callbacksLearned(kEngineKey);
  // A walk under way keeps the list it walks; a nested one asks each script.
  if (list.walks > 0) return list;
  if (list.built && list.epoch == runningEpoch_ && list.scriptsVersion == scriptsVersion_ && list.learned == learned) {
    return list;
  }
  list.all = passList(callbacks);
  list.running.clear();
  list.at.clear();
  for (std::size_t i = 0; i < list.all.size(); ++i) {
    if (!runs(*list.all[i])) continue;
    list.running.push_back(list.all[i]);
    list.at.push_back(i);
  }
  list.epoch = runningEpoch_;
  list.scriptsVersion = scriptsVersion_;
  list.learned = learned;
  list.built = true;
  return list;
}

void Engine::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::warn("screen size {}x{} refused", width, height);
    return;
  }
  screenWidth_ = width;
  screenHeight_ = height;
}

void Engine::reset() {
  for (const auto& o : objects_) {
    if (!o->transform().parent()) requestDestroy(*o);
  }
  flushDestroys();
  objects_.clear();
  scripts_.clear();
  scriptsChanged();
  runningChanged();
  for (RunningList& list : runningLists_) {
    list.all.clear();
    list.running.clear();
    list.at.clear();
    list.built = false;
  }
  pendingStart_.clear();
  destroyQueue_.clear();
  wakeQueue_.clear();
  buildDepth_ = 0;
  invokes_.clear();
  for (RoutineEntry& e : routines_) finishRoutine(e);
  routines_.clear();
  deltaTime_ = unscaledDeltaTime_ = 0;
  time_ = fixedTime_ = unscaledTime_ = 0;
  timeScale_ = 1;
  maximumDeltaTime_ = kDefaultMaximumDeltaTime;
  fixedStepsThisFrame_ = 0;
  frameCount_ = 0;
  inFixedStep_ = false;
  verdict_ = Verdict::Unknown;
  lastBusy_ = Handle{};
  idleFrames_ = 0;
  pendingLoad_.clear();
  sceneToStart_.reset();
  activeScene_.clear();
  ++sceneId_;
  loadCount_ = 0;
  screenWidth_ = 1280;
  screenHeight_ = 720;
  input::reset();
  mainthread::clear();
  for (auto& [order, system] : SystemsWalk(*this)) system->reset();
}

}  // namespace s3d
