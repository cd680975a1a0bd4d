// The token's motion: the legs walked one frame at a time, the look at the
// box reached, the climb and the snake bite, coming to rest, and the two
// timed pauses (before the walk, and before the turn is handed back).
#include "board/BoardEvents.h"
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/GameConfi.h"
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

using namespace s3d;

namespace {

// Straight toward the goal by at most maxStep; exactly onto it when it is
// within reach.
Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
  const Vec3 delta = to - from;
  const float distance = glm::length(delta);
  if (distance <= maxStep || distance == 0.0f) return to;
  return from + delta / distance * maxStep;
}

float frameStep() { return Time::deltaTime() * static_cast<float>(GameConfi::charMoveSpeed); }

}  // namespace

void PlayerMovement::onEnable() {
  myObj = gameObject();
  rb = getComponent<Rigidbody>();
  playSound = getComponent<AudioSource>();
  myAnimCtr = getComponent<Animator>();
  if (GameObject* camera = GameObject::findWithTag("MainCamera")) camScript = camera->getComponent<MoveCamera>();
}

void PlayerMovement::update() {
  if (startXMoveNow) {
    followWithCamera();
    moveX();
  }
  if (startYMoveNow) {
    followWithCamera();
    moveY();
  }
  if (moveOnLadder) {
    followWithCamera();
    climbStep();
  }
}

void PlayerMovement::moveX() {
  const Vec3 from = bodyPosition();
  const Vec3 goal(toX[static_cast<std::size_t>(currentToXCount)], from.y, toZ);
  if (!startOnce) {
    startOnce = true;
    if (myAnimCtr) myAnimCtr->play(movingAnimation);
  }
  const Vec3 now = moveTowards(from, goal, frameStep());
  placeBody(now);
  if (now.z < toZ) return;
  if (log::enabled(log::Level::Debug)) trace(fmt::format("{}toX--{}", now.x, goal.x));
  const bool alongX = (rowCount % 2 != 0) != walksBack_;
  const bool reached = alongX ? now.x >= goal.x : now.x <= goal.x;
  if (reached) {
    placeBody(goal);
    checkForNextX();
  }
}

void PlayerMovement::moveY() {
  const Vec3 from = bodyPosition();
  const Vec3 goal(toX[static_cast<std::size_t>(currentToXCount)], from.y, toZ);
  const Vec3 now = moveTowards(from, goal, frameStep());
  placeBody(now);
  if (now.z >= toZ) {
    // Not snapped here: the x walk that follows lands on its goal.
    setHeading(std::fmod(toZ, 2.0f) == 0 ? -90.0f : 90.0f);
    startXMoveNow = true;
    startYMoveNow = false;
  }
}

void PlayerMovement::checkForLadderOnBox() {
  startOnce = false;
  startXMoveNow = false;
  // The walk has ended on the box it was planned to: only that box is
  // looked at, never those passed over or the one a link leads to.
  if (const boardRules::Link* link = boardRules::linkAt(currentBoxNumber)) {
    ladderToPosObj = GameObject::find(link->markerName);
    if (ladderToPosObj) {
      if (link->kind == boardRules::LinkKind::Snake) {
        if (playSound) playSound->stop();
        snakeByteEff();
      } else {
        moveOnLadder = true;  // the climb runs from the next frame on
      }
      return;
    }
    log::warn("{}: the board has no marker \"{}\"; the token rests where it is", gameObject().name(),
              link->markerName);
  }
  stopPlayerMovement(closingAnimation);
}

void PlayerMovement::climbStep() {
  if (!ladderToPosObj) {
    // The marker went away mid-climb: rest where the token is.
    moveOnLadder = false;
    stopPlayerMovement(closingAnimation);
    return;
  }
  const Vec3 target = ladderToPosObj->transform().position();
  const Vec3 from = bodyPosition();
  if (glm::length(target - from) > 1e-4f) transform().lookAt(target);
  const Vec3 now = moveTowards(from, target, frameStep());
  placeBody(now);
  if (now.x == target.x && now.z == target.z) {
    moveOnLadder = false;
    stopPlayerMovement(closingAnimation);
  }
}

void PlayerMovement::snakeByteEff() { startRoutine(snakeByteRoutine()); }

Routine PlayerMovement::snakeByteRoutine() {
  if (playSound) playSound->playOneShot(SnakeBiteSound);
  co_await WaitForSeconds{0.5f};
  Ref<GameObject> effect;
  if (snakeByte_Eff) effect = instantiate(snakeByte_Eff, bodyPosition(), transform().rotation());
  placeBody(bodyPosition() + Vec3(0, -2, 0));
  co_await WaitForSeconds{1.0f};
  if (effect) destroy(*effect);
  if (ladderToPosObj) placeBody(ladderToPosObj->transform().position());
  followWithCamera();
  stopPlayerMovement(closingAnimation);
}

void PlayerMovement::stopPlayerMovement(const std::string& animName) {
  log::debug("stopPlayerMovement--{}", animName);
  if (playSound) {
    playSound->stop();
    if (!closingSound.empty()) playSound->playOneShot(closingSound);
  }
  if (myAnimCtr) myAnimCtr->crossFade(animName, 1.3f);
  walking_ = false;
  canMoveNow(true);
  updateMyValues();
  BoardEvents::tokenSettled.raise(myCharname, currentBoxNumber);
}

void PlayerMovement::canMoveNow(bool resetCamPos) { startRoutine(canMoveNowRoutine(resetCamPos)); }

Routine PlayerMovement::canMoveNowRoutine(bool resetCamPos) {
  if (!resetCamPos) {
    co_await WaitForSeconds{1.0f};
    startXMoveNow = true;
    if (playSound) {
      // The steps sound for the whole walk: the walk clip is the source's
      // looping main clip (a one-shot would fall silent after one pass), and
      // coming to rest stops it.
      playSound->stop();
      playSound->setLoop(true);
      playSound->setClip(walkSound);
      playSound->play();
    }
    co_return;
  }
  co_await WaitForSeconds{kRestSeconds};
  if (playSound) playSound->stop();
  moveInProgress_ = false;
  // The move is over: the turn controller, which heard this token settle,
  // ends the game on box 100 or hands the turn on. The camera stays on a
  // token that has won.
  const bool finished = currentBoxNumber == boardModel::kLastBox;
  if (!finished && camScript) camScript->moveCamToOldPos();
  if (!waitingMoves_.empty() && !finished) {
    const int next = waitingMoves_.front();
    waitingMoves_.pop_front();
    startMove(next);
  }
}

void PlayerMovement::setVolume(float val) {
  if (playSound) playSound->setVolume(val);
}

void PlayerMovement::pauseVolume(bool isMute) {
  if (!playSound) return;
  if (isMute) {
    playSound->pause();
  } else {
    playSound->unPause();
  }
}

void PlayerMovement::onCollisionEnter(const Collision& /*collision*/) {
  if (!playSound) return;
  playSound->setLoop(true);
  playSound->playOneShot(dieScratchSound);
}
