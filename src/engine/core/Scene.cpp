/*
 * Passes scene registration, lookup, loading and template instantiation to the single Engine,
 * which holds the state behind them. Names are what a load works with: the build index overload
 * turns its number into a name, then asks for the same load as the name overload.
 */
#include "platform/core/Scene.h"

#include "engine/core/Engine.h"
#include "platform/log/Log.h"

namespace s3d {

void SceneManager::registerScene(std::string name, SceneBuilder builder) {
  Engine::get().registerScene(std::move(name), std::move(builder));
}
bool SceneManager::isRegistered(std::string_view name) { return Engine::get().isSceneRegistered(name); }
void SceneManager::setBuildIndexTable(std::vector<std::string> names) {
  Engine::get().setBuildIndexTable(std::move(names));
}
int SceneManager::buildIndexOf(std::string_view name) { return Engine::get().buildIndexOf(name); }
std::string SceneManager::nameOf(int buildIndex) { return Engine::get().sceneNameOf(buildIndex); }

bool SceneManager::loadScene(std::string_view name) { return Engine::get().requestLoad(name); }

bool SceneManager::loadScene(int buildIndex) {
  const std::string name = Engine::get().sceneNameOf(buildIndex);
  // An empty name means the index has no scene; stopping here lets the log show the number that
  // was asked for.
  if (name.empty()) {
    log::error("there is no scene with build index {} to load", buildIndex);
    return false;
  }
  return Engine::get().requestLoad(name);
}

bool SceneManager::loadPending() { return Engine::get().loadPending(); }
std::string SceneManager::activeSceneName() { return Engine::get().activeSceneName(); }
// Looked up from the active name on each call, so it follows the current build index table.
int SceneManager::activeSceneBuildIndex() { return Engine::get().buildIndexOf(Engine::get().activeSceneName()); }
int SceneManager::loadCount() { return Engine::get().loadCount(); }

GameObject& instantiate(const Template& from, Vec3 position, Quat rotation, Transform* parent) {
  return Engine::get().instantiate(from, position, rotation, parent);
}

}  // namespace s3d
