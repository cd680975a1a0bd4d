/*
 * Puts the board scene together from the builders of its parts and registers it, along with a
 * scene that has only the slab and the die. The static board and the camera come first, then the
 * turn controller's object, because the die, the screen and the overlay are all handed that
 * controller or its object. The wiring check runs last, when everything it looks up has been
 * built.
 */
#include "scenes/BoardScene.h"

#include "board/DrawBoard.h"
#include "board/GameReplay.h"
#include "board/MainGameObject.h"
#include "board/MoveCamera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/math/Euler.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Camera.h"
#include "scenes/BoardDie.h"
#include "scenes/BoardOverlay.h"
#include "scenes/BoardSurface.h"
#include "scenes/BoardTokens.h"
#include "scenes/BoardUi.h"
#include "scenes/BoardWiring.h"

using namespace s3d;

namespace scenes {
namespace board {
namespace {

void buildCamera() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  // Straight above the middle of the tiles, looking down: +z (row 10) is
  // at the top of the screen, +x (column 10) on the right.
  camera.transform().setPosition(overviewEye());
  camera.transform().setEulerAngles({90, 0, 0});
  camera.addComponent<Camera>().setFieldOfView(kCameraFieldOfView);
  camera.addComponent<MoveCamera>();
}

}  // namespace

void buildBoardScene() {
  buildBoardSlab();
  buildLaddersAndSnakes();
  buildCamera();

  GameObject& controllerObject = createObject("MainGameObject");
  controllerObject.addComponent<NetworkView>(MainGameObject::kViewId);
  auto& controller = controllerObject.addComponent<MainGameObject>();
  controllerObject.addComponent<DrawBoard>();
  controllerObject.addComponent<GameReplayRecorder>();

  // The wiring check walks this transform's children to find the tokens, so it has to be set
  // before that check runs.
  controller.gameChars = buildTokens().transform();
  GameObject& plane = buildDieValuePlane(boardDie());
  buildDie(boardDie(), &controllerObject, &plane);
  buildBoardUi(controller);
  buildBoardOverlay(controller);
  // Does not return if a part is missing or miswired: it logs the faults and aborts the program.
  refuseMiswiredBoard(controller);
}

void buildDieRig(const DieSettings& settings) {
  buildBoardSlab();
  // The rig has neither a turn controller nor a value plane, hence the two nulls.
  buildDie(settings, nullptr, nullptr);
}

}  // namespace board

void registerBoardScene() {
  SceneManager::registerScene(kBoardScene, [] { board::buildBoardScene(); });
  SceneManager::registerScene(kDieRigScene, [] { board::buildDieRig(board::boardDie()); });
}

}  // namespace scenes
