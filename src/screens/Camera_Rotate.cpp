/*
 * Turns the main camera among the stations and carries the player through the two choices to the
 * board. A press only picks a station index and a target rotation; the per-frame update does the
 * turning and tells the models, through the event hub, when dragging is allowed again. The choices
 * go into the GameConfi globals, which the carousels write as well, so a confirm here overrides
 * them only when a side station is in view.
 */
#include "screens/Camera_Rotate.h"

#include "board/GameConfi.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"
#include "platform/math/VectorMath.h"
#include "platform/physics/Camera.h"
#include "screens/Event_Master.h"
#include "screens/Rotate_Me.h"
#include "services/AdManager.h"
#include "services/GameAnalytics.h"
#include "services/GameServiceHandler.h"

using namespace s3d;

Camera_Rotate::Camera_Rotate(GameObject& owner) : Script(owner) {
  registerOperation("nextBtn", [this] { nextBtn(); });
  registerOperation("prevBtn", [this] { prevBtn(); });
  registerOperation("resetBtn", [this] { resetBtn(); });
  registerOperation("onCharSelection", [this] { onCharSelection(); });
  registerOperation("onEnemySelection", [this] { onEnemySelection(); });
  registerOperation("BackToMainScene", [this] { BackToMainScene(); });
  // Registered for the delayed call in start, which names it by this string.
  registerOperation("hideSwipText", [this] { hideSwipText(); });
}

void Camera_Rotate::start() {
  if (Camera* main = Camera::main()) {
    camTrans = main->transform();
  } else {
    log::error("Camera_Rotate: the scene has no main camera to turn");
  }
  GameConfi::isMultiplayerGame = false;
  if (playerCharGrp) playerCharGrp->setActive(true);
  if (enemyCharGrp) enemyCharGrp->setActive(false);
  // The count is taken once, so the stations must be in the list before start runs; while it is
  // zero the next and previous buttons do nothing.
  charLen = static_cast<std::int32_t>(characters.size());
  startRotate = false;
  if (swipeInfoText) swipeInfoText->setActive(true);
  invoke("hideSwipText", 1.5f);
  if (!GameConfi::isAdSkip && GameServiceHandler::instance && GameServiceHandler::instance->adsManager) {
    GameServiceHandler::instance->adsManager->LoadBannerAd(false);
  }
  if (camTrans) camTrans->setRotation(quatFromEuler({0, 0, 0}));
}

void Camera_Rotate::nextBtn() {
  if (charLen <= 0) return;
  // Wraps round: with four stations, next from 3 goes to 0 and previous from 0 goes to 3.
  showingChar = showingChar + 1 >= charLen ? 0 : showingChar + 1;
  setCharPosNow();
}

void Camera_Rotate::prevBtn() {
  if (charLen <= 0) return;
  showingChar = showingChar - 1 < 0 ? charLen - 1 : showingChar - 1;
  setCharPosNow();
}

void Camera_Rotate::resetBtn() {
  if (Event_Master* hub = Event_Master::myInstance.get()) {
    hub->callEventResetButtonPressed();
  } else {
    log::error("Camera_Rotate: the scene has no event hub; the models cannot be reset");
  }
}

void Camera_Rotate::raiseDrag(bool enableDrag) {
  if (Event_Master* hub = Event_Master::myInstance.get()) {
    hub->callEventDragEnableDisable(enableDrag);
  } else {
    log::error("Camera_Rotate: the scene has no event hub to tell the models of the turn");
  }
}

void Camera_Rotate::setCharPosNow() {
  // Dragging goes off before the turn starts and comes back only on arrival. A press in mid-turn
  // just replaces the target, and the camera carries on from where it is.
  raiseDrag(false);
  const std::int32_t heading = 90 * showingChar;
  nextLookAtPos = quatFromEuler({0, static_cast<float>(heading), 0});
  startRotate = true;
}

void Camera_Rotate::update() {
  if (startRotate && camTrans) {
    Transform& cam = *camTrans;
    // Each frame covers a share of the angle left, so the turn slows as it nears its target. At 60
    // frames a second the share is 0.05, and a 90-degree turn comes within the snap distance after
    // about 120 frames, or two seconds.
    Quat now = slerp(cam.rotation(), nextLookAtPos, 3.0f * Time::deltaTime());
    if (angleBetween(now, nextLookAtPos) < kSnapDegrees) now = nextLookAtPos;
    cam.setRotation(now);
    const Vec3 difference = cam.eulerAngles() - eulerFromQuat(nextLookAtPos);
    if (sqrMagnitude(difference) < 1e-10f) {
      startRotate = false;
      raiseDrag(true);
    }
  }
  if (Input::getKeyUp(Key::Escape)) BackToMainScene();
}

void Camera_Rotate::hideSwipText() {
  if (swipeInfoText) swipeInfoText->setActive(false);
}

Rotate_Me* Camera_Rotate::stationInView() const {
  // Index 0 is the carousel station, which carries no Rotate_Me, so the result there is null and
  // the carousel's own choice stands.
  if (showingChar < 0 || showingChar >= static_cast<std::int32_t>(characters.size())) return nullptr;
  GameObject* station = characters[static_cast<std::size_t>(showingChar)].get();
  return station ? station->getComponent<Rotate_Me>() : nullptr;
}

void Camera_Rotate::onCharSelection() {
  // Must be settled before the opponent's group is activated below, because that carousel reads
  // charPlayer1 as it starts, to leave the character out. With station 2 in view this stores
  // Horse.
  if (Rotate_Me* inView = stationInView()) GameConfi::charPlayer1 = inView->myChar;
  log::debug("{}--{}", showingChar, gameCharName(GameConfi::charPlayer1));
  // Reports the station index, not the character, so it has to come before the index is set back
  // to 0.
  if (GameAnalytics::instance) GameAnalytics::instance->trackUserCharSelection(showingChar);
  if (playerCharGrp) playerCharGrp->setActive(false);
  if (enemyCharGrp) enemyCharGrp->setActive(true);
  // The opponent is chosen on its carousel first: the camera turns back to
  // it, away from the character just taken.
  if (showingChar != 0) {
    showingChar = 0;
    setCharPosNow();
  }
}

void Camera_Rotate::clearAdsUnlessSkipped() {
  if (GameConfi::isAdSkip || !GameServiceHandler::instance) return;
  if (GameServiceHandler::instance->adsManager) GameServiceHandler::instance->adsManager->ClearAds();
}

void Camera_Rotate::onEnemySelection() {
  if (Rotate_Me* inView = stationInView()) GameConfi::charPlayer2 = inView->myChar;
  // The opponent's carousel leaves out the player's character, but the side stations still show
  // it, so a clash can arise here. Returning early keeps the scene and its ads as they are.
  if (GameConfi::charPlayer2 == GameConfi::charPlayer1) {
    // Both sides would move one token.
    log::warn("Camera_Rotate: the opponent cannot be the player's own {}; pick another", gameCharName(GameConfi::charPlayer1));
    return;
  }
  clearAdsUnlessSkipped();
  SceneManager::loadScene("boardGame");
}

void Camera_Rotate::BackToMainScene() {
  // Ads are cleared before the scene is left, on this way out as on the way to the board.
  clearAdsUnlessSkipped();
  SceneManager::loadScene("StartGame");
}
