#include "engine/core/Engine.h"

#include "engine/debug/DebugDrawState.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/input/InputState.h"
#include "engine/ui/GuiPass.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace s3d {
namespace {

// Waits and scheduled calls compare game times accumulated frame by frame;
// this slack keeps "1.3 s at 60 frames a second" from slipping a frame.
constexpr double kTimeSlack = 1e-6;

}  // namespace

Engine& Engine::get() {
  // Never destroyed: the game's static references may be read at exit.
  static Engine* instance = [] {
    // The thread that first reaches the engine is the one that runs frames.
    mainthread::adoptCurrentThread();
    return new Engine();
  }();
  return *instance;
}

// ---------------------------------------------------------------- the frame

void Engine::frame(float unscaledDelta) {
  if (!(unscaledDelta >= 0) || !std::isfinite(unscaledDelta)) {
    log::warn("frame time {} is not a finite non-negative number; using 0", unscaledDelta);
    unscaledDelta = 0;
  }
  // 1. Time.
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDelta;
  deltaTime_ = unscaledDelta * timeScale_;
  unscaledTime_ += unscaledDelta;
  time_ += deltaTime_;
  debugdraw::beginFrame();

  // 2. Input, then the work other threads handed to this one (service
  // events, network messages), so that it all arrives between frames.
  input::beginFrame();
  mainthread::runPosted();

  // 3. Pending starts.
  runPendingStarts();

  // 4. Pointer callbacks and the user-interface event system.
  for (auto& [priority, system] : systemsSnapshot()) system->afterInput();

  // 5. Fixed steps.
  runFixedSteps();

  // 6. Update.
  runPendingStarts();
  forEachLiveScript([](Script& s) {
    if (s.started_ && s.isActiveAndEnabled()) s.update();
  });

  // 7. Scheduled calls, then routines.
  runInvokes();
  runRoutines();

  // 8. Animation.
  for (auto& [priority, system] : systemsSnapshot()) system->afterUpdate(deltaTime_);

  // 9. lateUpdate and the GUI pass.
  forEachLiveScript([](Script& s) {
    if (s.started_ && s.isActiveAndEnabled()) s.lateUpdate();
  });
  guiPass();

  // 10. Audio.
  for (auto& [priority, system] : systemsSnapshot()) system->endOfFrame(unscaledDeltaTime_);

  // 11. Destroys, then a scene load.
  flushDestroys();
  performLoad();
}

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

void Engine::guiPass() { GuiPass::run(*this); }

std::vector<std::pair<int, EngineSystem*>> Engine::systemsSnapshot() const {
  // A system first used inside another's pass (a callback that makes the
  // first animator) registers while the list is walked: walk a copy.
  return systems_;
}

bool Engine::isLive(const Script& s) const {
  return !s.destroyRequested_ && !s.gameObject().isPendingDestroy();
}

void Engine::runPendingStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Handle> batch;
  batch.swap(pendingStart_);
  for (Handle h : batch) {
    auto* s = static_cast<Script*>(resolve(h));
    if (!s || !isLive(*s) || s->started_) continue;
    if (!s->isActiveAndEnabled()) {
      // Disabled again before it started: it starts when next enabled.
      continue;
    }
    s->started_ = true;
    s->start();
  }
}

// ------------------------------------------------------------------ objects

GameObject& Engine::createObject(std::string name, Transform* parent) {
  const int scene = parent ? parent->gameObject().sceneId() : sceneId_;
  auto made = std::make_unique<GameObject>(std::move(name), scene);
  GameObject& object = *made;
  objects_.push_back(std::move(made));
  auto transform = std::make_unique<Transform>(object);
  object.transform_ = transform.get();
  object.components_.push_back(std::move(transform));
  if (parent) object.transform_->setParent(parent, false);
  return object;
}

void Engine::attach(GameObject& object, std::unique_ptr<Component> component) {
  Component& c = *component;
  object.components_.push_back(std::move(component));
  c.attached();
  auto* script = dynamic_cast<Script*>(&c);
  if (script) scripts_.push_back(script);
  if (buildDepth_ > 0) {
    wakeQueue_.push_back(object.handle());
    return;
  }
  if (script && object.activeInHierarchy()) activateScript(*script);
}

void Engine::activateScript(Script& script) {
  if (!script.awoken_) {
    script.awoken_ = true;
    script.awake();
    // awake may have deactivated, disabled or destroyed it.
    if (!isLive(script) || !script.gameObject().activeInHierarchy()) return;
  }
  if (script.enabled() && !script.enableCalled_) {
    script.enableCalled_ = true;
    script.onEnable();
    if (!script.started_) pendingStart_.push_back(script.handle());
  }
}

void Engine::deactivateScript(Script& script) {
  if (script.enableCalled_) {
    script.enableCalled_ = false;
    script.onDisable();
  }
}

void Engine::wakeScript(Script& script) {
  if (isLive(script) && script.gameObject().activeInHierarchy()) activateScript(script);
}

void Engine::wake(GameObject& object) {
  // Scripts attached after this walk began are woken by their own attach.
  std::vector<Handle> handles;
  for (const auto& c : object.components_) handles.push_back(c->handle());
  for (Handle h : handles) {
    if (auto* s = dynamic_cast<Script*>(resolve(h))) wakeScript(*s);
  }
}

void Engine::hierarchyActiveChanged(GameObject& object) {
  const bool active = object.activeInHierarchy();
  // Walk the subtree whose effective state follows this object's.
  std::vector<Handle> subtree{object.handle()};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    auto* o = static_cast<GameObject*>(resolve(subtree[i]));
    if (!o) continue;
    for (Transform* child : o->transform().children()) {
      if (child->gameObject().activeSelf()) subtree.push_back(child->gameObject().handle());
    }
  }
  for (Handle h : subtree) {
    auto* o = static_cast<GameObject*>(resolve(h));
    if (!o) continue;
    std::vector<Handle> components;
    for (const auto& c : o->components_) components.push_back(c->handle());
    for (Handle ch : components) {
      auto* c = static_cast<Component*>(resolve(ch));
      if (!c || c->destroyRequested_) continue;
      c->activeChanged(active);
      auto* s = dynamic_cast<Script*>(c);
      if (!s) continue;
      if (active) {
        if (buildDepth_ > 0) {
          wakeQueue_.push_back(o->handle());
        } else {
          activateScript(*s);
        }
      } else {
        deactivateScript(*s);
        stopAllRoutines(*s);
      }
    }
  }
}

void Engine::scriptEnabledChanged(Script& script) {
  if (!script.gameObject().activeInHierarchy() || buildDepth_ > 0 || !script.awoken_) return;
  if (script.enabled()) {
    activateScript(script);
  } else {
    deactivateScript(script);
  }
}

void Engine::requestDestroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  // The whole subtree goes; mark it so that no callback reaches it.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->pendingDestroy_ = true;
    for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
  }
  destroyQueue_.push_back(object.handle());
}

void Engine::requestDestroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    log::error("a transform cannot be destroyed on its own; destroy its object \"{}\" instead",
               component.gameObject().name());
    return;
  }
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  destroyQueue_.push_back(component.handle());
}

void Engine::markPersistent(GameObject& object) {
  Transform& root = object.transform().root();
  std::vector<Transform*> stack{&root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().sceneId_ = GameObject::kPersistentScene;
    for (Transform* child : t->children()) stack.push_back(child);
  }
}

void Engine::flushDestroys() {
  // Destroying may ask for more destroys (onDestroy of one script destroys
  // another object); keep going until the queue stays empty.
  for (int round = 0; !destroyQueue_.empty(); ++round) {
    if (round == 64) {
      log::error("destroys keep asking for more destroys; {} left for the next frame", destroyQueue_.size());
      return;
    }
    std::vector<Handle> batch;
    batch.swap(destroyQueue_);
    for (Handle h : batch) {
      Object* o = resolve(h);
      if (!o) continue;
      if (auto* object = dynamic_cast<GameObject*>(o)) {
        destroyNow(*object);
      } else if (auto* component = dynamic_cast<Component*>(o)) {
        destroyComponentNow(*component);
      }
    }
  }
}

void Engine::destroyNow(GameObject& root) {
  // Subtree in depth-first order, parents before children.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    const auto& kids = o->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  std::vector<Handle> scripts;
  for (GameObject* o : subtree) {
    for (const auto& c : o->components_) {
      if (dynamic_cast<Script*>(c.get())) scripts.push_back(c->handle());
    }
  }
  // First every onDisable, then every onDestroy, as the subtree goes at once.
  for (Handle h : scripts) {
    if (auto* s = static_cast<Script*>(resolve(h))) {
      deactivateScript(*s);
      stopAllRoutines(*s);
    }
  }
  for (Handle h : scripts) {
    if (auto* s = static_cast<Script*>(resolve(h)); s && s->awoken_) s->onDestroy();
  }
  for (Handle h : scripts) {
    if (auto* s = static_cast<Script*>(resolve(h))) {
      stopAllRoutines(*s);  // onDestroy may have started one
      cancelAllInvokes(*s);
    }
  }
  std::erase_if(scripts_, [&](Script* s) { return s->gameObject().pendingDestroy_ && isInSubtree(s, subtree); });
  for (GameObject* o : subtree) {
    for (auto& c : o->components_) c->detaching();
  }
  root.transform().setParent(nullptr, true);
  // Release the objects; children's transforms drop their links as they go.
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(subtree.begin(), subtree.end(), o.get()) != subtree.end();
  });
}

bool Engine::isInSubtree(const Script* s, const std::vector<GameObject*>& subtree) {
  return std::find(subtree.begin(), subtree.end(), &s->gameObject()) != subtree.end();
}

void Engine::destroyComponentNow(Component& component) {
  if (auto* s = dynamic_cast<Script*>(&component)) {
    deactivateScript(*s);
    stopAllRoutines(*s);
    if (s->awoken_) s->onDestroy();
    stopAllRoutines(*s);
    cancelAllInvokes(*s);
    std::erase(scripts_, s);
  }
  component.detaching();
  auto& list = component.gameObject().components_;
  std::erase_if(list, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

// --------------------------------------------------------------------- time

void Engine::setTimeScale(float scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    log::warn("time scale {} refused; it must be a finite number of at least 0", scale);
    return;
  }
  timeScale_ = scale;
}

void Engine::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::warn("screen size {}x{} refused", width, height);
    return;
  }
  screenWidth_ = width;
  screenHeight_ = height;
}

// ----------------------------------------------------------- scheduled calls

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

// ------------------------------------------------------------------ routines

RoutineId Engine::startRoutine(Script& owner, Routine routine) {
  if (!routine.valid()) return {};
  if (!isLive(owner) || !owner.gameObject().activeInHierarchy()) {
    log::warn("{} on \"{}\" cannot start a routine while its object is inactive", owner.typeName(),
              owner.gameObject().name());
    return {};
  }
  RoutineId id{nextRoutineId_++};
  routines_.push_back({&owner, owner.handle(), routine.release(), id});
  resumeRoutine(routines_.size() - 1);
  return id;
}

void Engine::resumeRoutine(std::size_t index) {
  Routine::Handle h = routines_[index].coroutine;
  routines_[index].running = true;
  h.resume();
  // The vector may have grown while the routine ran.
  RoutineEntry& entry = routines_[index];
  entry.running = false;
  if (entry.stopRequested || h.done()) finishRoutine(entry);
}

void Engine::finishRoutine(RoutineEntry& entry) {
  if (entry.dead) return;
  entry.dead = true;
  entry.coroutine.destroy();
}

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
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& e = routines_[i];
    if (e.dead) continue;
    if (!resolve(e.ownerHandle) || !isLive(*e.owner)) {
      finishRoutine(e);
      continue;
    }
    auto& promise = e.coroutine.promise();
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

// -------------------------------------------------------------------- scenes

void Engine::registerScene(std::string name, SceneBuilder builder) {
  sceneBuilders_[std::move(name)] = std::move(builder);
}

bool Engine::isSceneRegistered(std::string_view name) const { return sceneBuilders_.contains(name); }

void Engine::setBuildIndexTable(std::vector<std::string> names) { buildIndexTable_ = std::move(names); }

int Engine::buildIndexOf(std::string_view name) const {
  auto it = std::find(buildIndexTable_.begin(), buildIndexTable_.end(), name);
  return it == buildIndexTable_.end() ? -1 : static_cast<int>(it - buildIndexTable_.begin());
}

std::string Engine::sceneNameOf(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildIndexTable_.size())) return {};
  return buildIndexTable_[static_cast<std::size_t>(buildIndex)];
}

bool Engine::requestLoad(std::string_view name) {
  if (!isSceneRegistered(name)) {
    log::error("there is no scene named \"{}\" to load", name);
    return false;
  }
  pendingLoad_ = std::string(name);
  return true;
}

void Engine::addSceneLoadedListener(std::function<void(const std::string&)> listener) {
  sceneLoadedListeners_.push_back(std::move(listener));
}

void Engine::performLoad() {
  // A scene's wake-up may ask for another load; follow a few, then stop.
  for (int round = 0; !pendingLoad_.empty(); ++round) {
    if (round == 8) {
      log::error("scene loads keep asking for loads; \"{}\" waits for the next frame", pendingLoad_);
      return;
    }
    const std::string name = std::exchange(pendingLoad_, {});
    for (const auto& o : objects_) {
      if (o->sceneId() != GameObject::kPersistentScene && !o->transform().parent()) requestDestroy(*o);
    }
    flushDestroys();
    ++sceneId_;
    activeScene_ = name;
    ++loadCount_;
    log::debug("scene \"{}\" loading", name);
    const SceneBuilder builder = sceneBuilders_.at(name);
    ++buildDepth_;
    builder();
    --buildDepth_;
    std::vector<Handle> queue;
    queue.swap(wakeQueue_);
    // Creation order: wake objects as they were made.
    std::vector<GameObject*> toWake;
    for (Handle h : queue) {
      if (auto* o = static_cast<GameObject*>(resolve(h))) {
        if (std::find(toWake.begin(), toWake.end(), o) == toWake.end()) toWake.push_back(o);
      }
    }
    for (const auto& o : objects_) {
      if (std::find(toWake.begin(), toWake.end(), o.get()) != toWake.end() && !o->isPendingDestroy()) wake(*o);
    }
    for (const auto& listener : sceneLoadedListeners_) listener(name);
    flushDestroys();
  }
}

GameObject& Engine::instantiate(const Template& from, Vec3 position, Quat rotation, Transform* parent) {
  ++buildDepth_;
  GameObject& object = createObject("GameObject", parent);
  if (from) from(object);
  object.transform().setPosition(position);
  object.transform().setRotation(rotation);
  --buildDepth_;
  if (buildDepth_ == 0) {
    std::vector<Handle> queue;
    queue.swap(wakeQueue_);
    std::vector<GameObject*> toWake;
    for (Handle h : queue) {
      if (auto* o = static_cast<GameObject*>(resolve(h))) {
        if (std::find(toWake.begin(), toWake.end(), o) == toWake.end()) toWake.push_back(o);
      }
    }
    for (GameObject* o : toWake) {
      if (!o->isPendingDestroy()) wake(*o);
    }
  }
  return object;
}

// ------------------------------------------------------------------- systems

void Engine::addSystem(EngineSystem* system, int priority) {
  systems_.emplace_back(priority, system);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Engine::reset() {
  for (const auto& o : objects_) {
    if (!o->transform().parent()) requestDestroy(*o);
  }
  flushDestroys();
  objects_.clear();
  scripts_.clear();
  pendingStart_.clear();
  destroyQueue_.clear();
  wakeQueue_.clear();
  buildDepth_ = 0;
  invokes_.clear();
  for (RoutineEntry& e : routines_) finishRoutine(e);
  routines_.clear();
  deltaTime_ = unscaledDeltaTime_ = 0;
  time_ = fixedTime_ = unscaledTime_ = fixedAccumulator_ = 0;
  timeScale_ = 1;
  frameCount_ = 0;
  inFixedStep_ = false;
  pendingLoad_.clear();
  activeScene_.clear();
  ++sceneId_;
  loadCount_ = 0;
  screenWidth_ = 1280;
  screenHeight_ = 720;
  input::reset();
  mainthread::clear();
  debugdraw::clear();
  for (auto& [priority, system] : systemsSnapshot()) system->reset();
}

}  // namespace s3d
