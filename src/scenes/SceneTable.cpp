#include "scenes/SceneTable.h"

#include "platform/core/Scene.h"
#include "scenes/BoardScene.h"
#include "scenes/BootScene.h"
#include "scenes/DemoScene.h"
#include "scenes/DemoScriptScenes.h"
#include "scenes/MenuScene.h"
#include "scenes/OnlineScenes.h"
#include "scenes/PassAndPlayScene.h"
#include "scenes/SelectionScene.h"
#include "scenes/ServiceTestScene.h"

namespace scenes {

const std::vector<std::string>& buildIndexTable() {
  static const std::vector<std::string> table = {
      "Boot",             // 0: makes the long-lived services, then opens the menu
      "StartGame",        // 1: the main menu
      "boardGame",        // 2: the board
      "PlayerSelection",  // 3: characters for a game against the computer
      "OnlineSelection",  // 4: characters for an online match
      "Lobby",            // 5: the online lobby
      "ServiceTest",      // 6: the services' developer screens
      "PassAndPlay",      // 7: seats, house rules and speed of a game on one screen
  };
  return table;
}

void registerAll() {
  s3d::SceneManager::setBuildIndexTable(buildIndexTable());
  registerDemoScene();
  registerBootScene();
  registerServiceTestScene();
  registerBoardScene();
  registerMenuScene();
  registerSelectionScene();
  registerOnlineScenes();
  registerPassAndPlayScene();
  registerDemoScriptScenes();
}

std::string firstScene() {
  const std::string& boot = buildIndexTable().front();
  return s3d::SceneManager::isRegistered(boot) ? boot : std::string(kDemoScene);
}

}  // namespace scenes
