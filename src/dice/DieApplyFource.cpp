#include "dice/DieApplyFource.h"

#include "board/BoardEvents.h"
#include "board/BoardLinks.h"
#include "board/GameConfi.h"
#include "board/TurnCycle.h"
#include "dice/DisplayDieValue.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "platform/physics/Camera.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/ui/EventSystem.h"

#include <array>

using namespace s3d;

namespace {

// The 24 turns that map a cube centred on its origin onto itself: each
// matrix with one entry of +-1 in every row and column and determinant +1.
std::array<Quat, DieApplyFource::kCubeTurns> cubeTurns() {
  std::array<Quat, DieApplyFource::kCubeTurns> turns{};
  constexpr int kPermutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  std::size_t n = 0;
  for (const auto& perm : kPermutations) {
    for (int signs = 0; signs < 8; ++signs) {
      glm::mat3 m(0.0f);
      for (int column = 0; column < 3; ++column) {
        m[column][perm[column]] = (signs >> column & 1) ? -1.0f : 1.0f;
      }
      if (glm::determinant(m) > 0) turns[n++] = glm::normalize(glm::quat_cast(m));
    }
  }
  return turns;
}

}  // namespace

DieApplyFource::DieApplyFource(GameObject& owner) : Script(owner) {
  registerOperation("throwDieNow", [this] { throwDieNow(); });
  registerOperation("showPlane", [this] { showPlane(); });
  registerOperation("turnDieInFlight", [this] { turnDieInFlight(); });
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
  if (turns.expired()) enableClickNow = true;
  myObj = this;
  myClassInst = this;
  if (setDiceValuePanel) setDiceValuePanel->setActive(false);
}

// ------------------------------------------------------------- the tap

void DieApplyFource::update() {
  expireOnlineThrow();
  // Space throws as a tap on the board does, for a player at a keyboard.
  const bool tapped = Input::getButtonDown("Fire1");
  const bool keyed = Input::getKeyDown(Key::Space);
  if ((!tapped && !keyed) || !enableClickNow) return;
  // Paused, the physics stands still: a push given now would wait in the
  // body and throw the die the moment the game resumes.
  if (Time::timeScale() == 0 || boardLinks::isPauseShow()) return;
  if (GameConfi::isMultiplayerGame && onlineThrowSent_) return;
  if (!turnIsPlayers()) return;
  // A press on a control (pause, resume) is that control's, not a throw:
  // judged where the press began, since a quick click presses and
  // releases within one frame, and the release (Resume) may already have
  // taken away the panel that lay under the pointer.
  if (!tapped) {
    // No prompt may stand over the board when the key throws.
    if (!boardLinks::isQuitShow()) throwDieNow();
    return;
  }
  if (EventSystem::pressBeganOverUi() || EventSystem::isPointerOverUi()) return;
  if (tapHitsBoard()) throwDieNow();
}

bool DieApplyFource::turnIsPlayers() const {
  // Whatever opened the gate, the turn cycle decides whether the player may
  // throw. A die with no turn cycle (the die's own rig) throws on any tap,
  // offline.
  const std::shared_ptr<const TurnCycle> cycle = turns.lock();
  return cycle ? cycle->playerMayThrow() : !GameConfi::isMultiplayerGame;
}

void DieApplyFource::expireOnlineThrow() {
  if (!onlineThrowSent_ || Time::unscaledTime() - onlineThrowSentAt_ < kOnlineThrowWaitSeconds) return;
  onlineThrowSent_ = false;
  log::warn("the online throw of {} has not come back within {} s; the tap is given back to the player",
            onlineThrowValue_, kOnlineThrowWaitSeconds);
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

// ------------------------------------------------------------ the throw

void DieApplyFource::throwDieNow() {
  if (!GameConfi::isMultiplayerGame) {
    applyForceOnDice();
    if (turnInFlight && rb) {
      // One turn for each throw: a new throw replaces one still pending.
      cancelInvoke("turnDieInFlight");
      flightTurn_ = Random::range(0, kCubeTurns);
      invoke("turnDieInFlight", kFlightTurnDelay);
    }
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
  onlineThrowSentAt_ = Time::unscaledTime();
  onlineThrowValue_ = value;
  pv->RPC("RPC_RoolDiceWithValue", RpcTarget::All, value);
}

void DieApplyFource::ThrowSysDie(float sec) { invoke("throwDieNow", sec); }

void DieApplyFource::applyForceOnDice() {
  if (setDiceValuePanel) setDiceValuePanel->setActive(false);
  // The turn cycle closes the gate when it hears of the throw.
  if (turns.expired()) enableClickNow = false;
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

namespace {

// The side (1 or 2) the actor plays in the room, 0 when it is no player of
// the room: the room's master client plays side 1.
int sideOfActor(int actor) {
  for (const PlayerInfo& player : Network::service().currentRoom().players) {
    if (player.actorNumber == actor) return player.isMasterClient ? 1 : 2;
  }
  return 0;
}

}  // namespace

void DieApplyFource::RPC_RoolDiceWithValue(std::int32_t diceValue) {
  const std::shared_ptr<const TurnCycle> cycle = turns.lock();
  // Only the device that plays the side to move may throw; a message from
  // the other one (or from no player of the room) is dropped, and leaves
  // this device's own wait for its throw as it was.
  if (cycle && sideOfActor(remoteSenderActor()) != cycle->sideToMove()) {
    log::warn("RPC_RoolDiceWithValue({}) refused: actor {} does not play side {}, whose turn it is", diceValue,
              remoteSenderActor(), cycle->sideToMove());
    return;
  }
  onlineThrowSent_ = false;
  if (diceValue < 1 || diceValue > 6) {
    log::error("RPC_RoolDiceWithValue({}) refused: a die shows 1 to 6", diceValue);
    return;
  }
  // One throw a turn: a second message while the last throw's number is
  // still being shown or its token has not handed the turn on (a tap
  // repeated after its message was given up for lost, and then both came)
  // is dropped. The messages reach both devices in the same order, so both
  // drop the same one.
  if (cycle && cycle->turnAlreadyUnderWay()) {
    log::warn("RPC_RoolDiceWithValue({}) refused: the last throw is still being shown or moved", diceValue);
    return;
  }
  invoke("showPlane", 1.0f);
  // The turn controller, hearing of the throw, starts counting the two
  // devices' end-of-move reports again (multiPlayerMovementDone).
  applyForceOnDice();
  if (DisplayDieValue* reading = faceReading()) reading->setDiceValue(diceValue);
}

// The spin's axis lies 45 degrees off the vertical, so in the air the face
// that lay underneath turns at most to the side and only the bounces can
// bring it up: left to the physics alone, it comes up about one throw in
// 6.4 instead of one in 6. Turning the die in flight by one of the cube's
// own turns, drawn uniformly, leaves the body exactly where and how it was
// (the same cube, the same motion) and puts each face in any place alike,
// so the face that comes up no longer depends on the one that was up or
// underneath before. Rising and spinning, the die shows no jump.
void DieApplyFource::turnDieInFlight() {
  static const std::array<Quat, kCubeTurns> turns = cubeTurns();
  if (rb) rb->setRotation(rb->rotation() * turns[static_cast<std::size_t>(flightTurn_)]);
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
