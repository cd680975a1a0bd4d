// Scenes: each is built by a registered builder function that creates its
// objects. Loads happen at the end of the frame in which they are asked
// for: every object that does not survive loads is destroyed, the builder
// runs, then the new objects are woken in creation order.
#pragma once

#include "platform/core/StaticEvent.h"
#include "platform/math/Types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace s3d {

class GameObject;
class Transform;

using SceneBuilder = std::function<void()>;

// What the scene events tell their handlers.
struct SceneLoadedArgs {
  std::string name;
  int buildIndex = -1;  // -1 for a scene outside the build index table
  int loadCount = 0;    // SceneManager::loadCount() once this load happened
};

// A template from which objects are created at run time: it fills a fresh
// object (components, children). The object is woken after it has run.
using Template = std::function<void(GameObject&)>;

class SceneManager {
 public:
  static void registerScene(std::string name, SceneBuilder builder);
  static bool isRegistered(std::string_view name);
  // The table of build indices: entry i is the name of build index i.
  static void setBuildIndexTable(std::vector<std::string> names);
  static int buildIndexOf(std::string_view name);  // -1 when absent
  static std::string nameOf(int buildIndex);       // "" when absent

  // Asks for a load at the end of this frame; the last request of a frame
  // wins. Unknown names and indices are logged and refused.
  static bool loadScene(std::string_view name);
  static bool loadScene(int buildIndex);
  static bool loadPending();

  static std::string activeSceneName();
  static int activeSceneBuildIndex();
  // Counts every load since the start, so callers can tell a reload apart.
  static int loadCount();

  // Raised once per load, right after the new scene's objects woke (awake
  // and onEnable have run; start has not). Handlers take (sender, args);
  // the sender is always null, the engine raising it.
  static inline StaticEvent<const void*, const SceneLoadedArgs&> sceneLoaded;
  // Raised once per load when the new scene has started: at the next frame,
  // right after the start callbacks of its scripts ran and before its first
  // fixed step and update. Work that must not reach a half-started scene
  // (network messages that arrive during a load) waits for this point.
  static inline StaticEvent<const void*, const SceneLoadedArgs&> sceneStarted;
};

// Creates an object from a template at a world pose, optionally under a
// parent. Outside a scene build it is woken at once.
GameObject& instantiate(const Template& from, Vec3 position, Quat rotation, Transform* parent = nullptr);

}  // namespace s3d
