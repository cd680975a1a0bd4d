#include "dice/DieApplyFource.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "dice/DisplayDieValue.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/ui/EventSystem.h"

using namespace s3d;

DieApplyFource::DieApplyFource(GameObject& owner) : Script(owner) {
  registerOperation("throwDieNow", [this] { throwDieNow(); });
  registerOperation("showPlane", [this] { showPlane(); });
  registerRemote("RPC_RoolDiceWithValue", &DieApplyFource::RPC_RoolDiceWithValue);
}

void DieApplyFource::awake() {
  // Published on creation: the turn controller applies the volume to the
  // die from its own first frame, which may come before this script's.
  myObj = this;
  myClassInst = this;
  pv = getComponent<NetworkView>();
  rb = getComponent<Rigidbody>();
  playSound = getComponent<AudioSource>();
  if (!rb) log::error("the die \"{}\" has no rigid body; it cannot be thrown", gameObject().name());
}

void DieApplyFource::start() {
  enableClickNow = true;
  myObj = this;
  myClassInst = this;
  if (setDiceValuePanel) setDiceValuePanel->setActive(false);
}

// ------------------------------------------------------------- the tap

void DieApplyFource::update() {
  if (!Input::getButtonDown("Fire1") || !enableClickNow) return;
  if (GameConfi::isMultiplayerGame && (!ownsTurnOnline() || onlineThrowSent_)) return;
  // A press on a control (pause, resume) is that control's, not a throw.
  if (EventSystem::isPointerOverUi()) return;
  if (tapHitsBoard()) throwDieNow();
}

bool DieApplyFource::tapHitsBoard() const {
  Camera* camera = Camera::main();
  if (!camera) return false;
  RaycastHit hit;
  if (!Physics::raycast(camera->screenPointToRay(Input::mousePosition()), hit, kTapRayLength,
                        LayerMask::getMask("BoardLayer"))) {
    return false;
  }
  return hit.gameObject() && hit.gameObject()->name() == "board";
}

bool DieApplyFource::ownsTurnOnline() const {
  DisplayDieValue* reading = faceReading();
  MainGameObject* controller =
      reading && reading->mainGameObj ? reading->mainGameObj->getComponent<MainGameObject>() : nullptr;
  return controller && controller->ownsTurn();
}

// ------------------------------------------------------------ the throw

void DieApplyFource::throwDieNow() {
  if (!GameConfi::isMultiplayerGame) {
    applyForceOnDice();
    if (DisplayDieValue* reading = faceReading()) reading->chekForDiceFaceValue();
    return;
  }
  // Online the number is drawn here and sent to both devices; nothing moves
  // until the message comes back.
  const int value = Random::range(1, 7);
  if (!pv) {
    log::error("the die has no network view; the online throw of {} cannot be sent", value);
    return;
  }
  onlineThrowSent_ = true;
  pv->RPC("RPC_RoolDiceWithValue", RpcTarget::All, value);
}

void DieApplyFource::ThrowSysDie(float sec) { invoke("throwDieNow", sec); }

void DieApplyFource::applyForceOnDice() {
  if (setDiceValuePanel) setDiceValuePanel->setActive(false);
  enableClickNow = false;
  if (playSound) playSound->playOneShot(throwSound);
  if (!rb) return;
  const int force = Random::range(kMinForce, kMaxForce);
  rb->addForce(Vec3(0, static_cast<float>(force), 0), ForceMode::Force);
  const int axis = Random::range(0, 10);
  const bool aboutXY = axis == 0 || axis == 3 || axis == 4 || axis == 6 || axis == 9;
  const Vec3 spin = aboutXY ? Vec3(5, 5, 0) : Vec3(0, 5, 5);
  rb->addTorque(spin * torqueAmount, forceMode);
  BoardEvents::dieThrown.raise();
}

void DieApplyFource::RPC_RoolDiceWithValue(std::int32_t diceValue) {
  onlineThrowSent_ = false;
  if (diceValue < 1 || diceValue > 6) {
    log::error("RPC_RoolDiceWithValue({}) refused: a die shows 1 to 6", diceValue);
    return;
  }
  invoke("showPlane", 1.0f);
  MainGameObject::multiPlayerMovementDone = 0;
  applyForceOnDice();
  if (DisplayDieValue* reading = faceReading()) reading->setDiceValue(diceValue);
}

void DieApplyFource::showPlane() {
  if (setDiceValuePanel) setDiceValuePanel->setActive(true);
}

void DieApplyFource::setVolume(float val) {
  if (!playSound) return;
  playSound->setVolume(val);
  if (DisplayDieValue* reading = faceReading()) reading->setVolume(val);
}

DisplayDieValue* DieApplyFource::faceReading() const { return getComponent<DisplayDieValue>(); }
