// The scene table, scene loads and instantiating templates.

#include "engine/core/Engine.h"

#include <algorithm>
#include <utility>

#include "platform/log/Log.h"

namespace s3d {

// Registering a name again replaces its builder.
void Engine::registerScene(std::string name, SceneBuilder builder) {
  sceneBuilders_[std::move(name)] = std::move(builder);
}

bool Engine::isSceneRegistered(std::string_view name) const { return sceneBuilders_.contains(name); }

void Engine::setBuildIndexTable(std::vector<std::string> names) { buildIndexTable_ = std::move(names); }

// Gives the first position of the name, or -1 if absent: in a table of "a", "b" the name "b" gives
// 1. sceneNameOf is the reverse and answers an empty string outside the table.
int Engine::buildIndexOf(std::string_view name) const {
  auto it = std::find(buildIndexTable_.begin(), buildIndexTable_.end(), name);
  return it == buildIndexTable_.end() ? -1 : static_cast<int>(it - buildIndexTable_.begin());
}

std::string Engine::sceneNameOf(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildIndexTable_.size())) return {};
  return buildIndexTable_[static_cast<std::size_t>(buildIndex)];
}

// Only notes the name; performLoad does the work. A second request before then replaces the first,
// while an unknown name leaves an earlier request standing.
bool Engine::requestLoad(std::string_view name) {
  if (!isSceneRegistered(name)) {
    log::error("there is no scene named \"{}\" to load", name);
    return false;
  }
  pendingLoad_ = std::string(name);
  return true;
}

void Engine::performLoad() {
  // A scene's wake-up may ask for another load; follow a few, then stop.
  for (int round = 0; !pendingLoad_.empty(); ++round) {
    // At most eight scenes load in one call; the ninth name stays in pendingLoad_.
    if (round == 8) {
      log::error("scene loads keep asking for loads; \"{}\" waits for the next frame", pendingLoad_);
      return;
    }
    // Cleared before the build, so that a request made from here on is seen as new and gives the
    // loop another round.
    const std::string name = std::exchange(pendingLoad_, {});
    for (const auto& o : objects_) {
      // Roots are enough, as requestDestroy marks everything below them. It does not touch
      // objects_, so the walk stays valid.
      if (o->sceneId() != GameObject::kPersistentScene && !o->transform().parent()) requestDestroy(*o);
    }
    // The old scene is gone before the new one is built, and its onDestroy callbacks still find
    // the old name in activeScene_.
    flushDestroys();
    ++sceneId_;
    activeScene_ = name;
    ++loadCount_;
    log::debug("scene \"{}\" loading", name);
    // A copy, so that the running builder survives if its table entry is replaced meanwhile.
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
        // Each attached component queued its object, so one with three components stands here
        // three times but is woken once.
        if (std::find(toWake.begin(), toWake.end(), o) == toWake.end()) toWake.push_back(o);
      }
    }
    for (const auto& o : objects_) {
      if (std::find(toWake.begin(), toWake.end(), o.get()) != toWake.end() && !o->isPendingDestroy()) wake(*o);
    }
    const SceneLoadedArgs args{name, buildIndexOf(name), loadCount_};
    sceneToStart_ = args;
    // Raised when the scene's scripts have been woken; the starts queued by that waking wait for
    // runPendingStarts.
    SceneManager::sceneLoaded.raise(nullptr, args);
    flushDestroys();
  }
}

void Engine::announceSceneStarted() {
  // Only the scene that got to start is announced: one that a wake-up
  // replaced in the same load never started.
  if (!sceneToStart_) return;
  const SceneLoadedArgs args = std::move(*sceneToStart_);
  // Emptied before the event is raised, so that anything a handler causes to be stored here is not
  // wiped afterwards.
  sceneToStart_.reset();
  SceneManager::sceneStarted.raise(nullptr, args);
}

// Builds the object under a raised buildDepth_, so its scripts wake after the template has run and
// the pose is set. A call nested in another instantiate or in a scene build wakes nothing: the
// outermost one drains the queue.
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
    // Wakes in the order the objects first got a component, unlike performLoad, which follows the
    // order of creation.
    for (GameObject* o : toWake) {
      if (!o->isPendingDestroy()) wake(*o);
    }
  }
  return object;
}

}  // namespace s3d
