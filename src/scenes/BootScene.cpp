#include "scenes/BootScene.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "services/CloudDB.h"
#include "services/GameAnalytics.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"

namespace scenes {
namespace {

// Opens the main menu once everything in the boot scene has started: the
// load happens at the end of the first frame.
class BootSequence final : public s3d::Script {
 public:
  using s3d::Script::Script;

 protected:
  void start() override {
    if (!s3d::SceneManager::loadScene(1)) s3d::log::warn("boot: build index 1 (the main menu) cannot be loaded");
  }
};

void buildBoot() {
  makeLongLivedObjects();
  s3d::createObject("Boot").addComponent<BootSequence>();
}

}  // namespace

void makeLongLivedObjects() {
  // CloudDB first: the handler looks for it on its own object when it wakes.
  s3d::GameObject& services = s3d::createObject("GameServices");
  services.addComponent<CloudDB>();
  services.addComponent<GameServiceHandler>();
  s3d::createObject("SaveManager").addComponent<SaveManager>();
  s3d::createObject("GameAnalytics").addComponent<GameAnalytics>();
}

void registerBootScene() { s3d::SceneManager::registerScene(kBootScene, buildBoot); }

}  // namespace scenes
