#include "screens/CharSelection.h"

#include "board/GameConfi.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/math/VectorMath.h"
#include "platform/render/MeshRenderer.h"
#include "screens/Rotate_Me.h"

using namespace s3d;

CharSelection::CharSelection(GameObject& owner) : Script(owner) {
  registerOperation("onNextBtn", [this] { onNextBtn(); });
  registerOperation("onPrevBtn", [this] { onPrevBtn(); });
}

void CharSelection::awake() { takeModels(); }

void CharSelection::takeModels() {
  charList.clear();
  if (!gameChars) return;
  for (Transform* child : gameChars->children()) charList.emplace_back(child);
  totChar = static_cast<std::int32_t>(charList.size());
}

Transform* CharSelection::model(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(charList.size())) return nullptr;
  return charList[static_cast<std::size_t>(index)].get();
}

void CharSelection::start() {
  // A carousel made outside a scene build wakes before its fields are set.
  if (charList.empty()) takeModels();
  if (isEnmyChar) leaveOutPlayersChoice();
  currentCharCount = 0;
  if (totChar == 0) {
    log::error("CharSelection on \"{}\" has no models under gameChars; the {} choice stays {}", gameObject().name(),
               isEnmyChar ? "opponent's" : "player's",
               gameCharName(isEnmyChar ? GameConfi::charPlayer2 : GameConfi::charPlayer1));
    if (leftBtn) leftBtn->setActive(false);
    if (rightBtn) rightBtn->setActive(false);
    return;
  }
  currenObj = model(0);
  nextObj = model(0);
  checkForBtnVisible();
  showOnlyOnStage();
}

void CharSelection::leaveOutPlayersChoice() {
  // The opponent's carousel starts once the player has confirmed, and the
  // two sides may not share a character (they would move one token): the
  // player's own is taken off this carousel before it is first shown.
  for (auto it = charList.begin(); it != charList.end(); ++it) {
    Transform* t = it->get();
    auto* rotate = t ? t->gameObject().getComponent<Rotate_Me>() : nullptr;
    if (!rotate || rotate->myChar != GameConfi::charPlayer1) continue;
    if (auto* renderer = t->gameObject().getComponent<MeshRenderer>()) renderer->setEnabled(false);
    charList.erase(it);
    totChar = static_cast<std::int32_t>(charList.size());
    return;
  }
}

bool CharSelection::centredCharacter(GameConfi::GameChars& out) const {
  Transform* centred = nextObj.get();
  auto* rotate = centred ? centred->gameObject().getComponent<Rotate_Me>() : nullptr;
  if (!rotate) return false;
  out = rotate->myChar;
  return true;
}

void CharSelection::showOnlyOnStage() {
  // The waiting models stand beside the carousel, where the viewer sees
  // them in a heap once it turns to a side station; only the centred model
  // and the one sliding out are drawn.
  const bool sliding = moveLeft || moveRight;
  for (const auto& entry : charList) {
    Transform* t = entry.get();
    if (!t) continue;
    auto* renderer = t->gameObject().getComponent<MeshRenderer>();
    if (!renderer) continue;
    const bool onStage = t == nextObj.get() || (sliding && t == currenObj.get());
    renderer->setEnabled(onStage);
  }
}

void CharSelection::checkForBtnVisible() {
  if (Transform* centred = nextObj.get()) {
    if (auto* rotate = centred->gameObject().getComponent<Rotate_Me>()) {
      (isEnmyChar ? GameConfi::charPlayer2 : GameConfi::charPlayer1) = rotate->myChar;
    } else {
      log::warn("CharSelection: model \"{}\" has no Rotate_Me naming its character; the choice is unchanged",
                centred->gameObject().name());
    }
  }
  const std::int32_t n = totChar;
  if (currentCharCount == 0) {
    if (leftBtn) leftBtn->setActive(false);
  } else if (currentCharCount < n - 1) {
    if (leftBtn) leftBtn->setActive(true);
    if (rightBtn) rightBtn->setActive(true);
    log::debug("SetActiveTrue");
  } else {
    log::debug("SetActiveFalse");
    if (rightBtn) rightBtn->setActive(false);
  }
}

void CharSelection::onNextBtn() {
  if (currentCharCount >= totChar - 1) return;
  log::debug("onNextBtn");
  if (leftBtn) leftBtn->setActive(true);
  setPreviousQuickMove();
  currenObj = model(currentCharCount);
  currentCharCount += 1;
  nextObj = model(currentCharCount);
  moveLeft = true;
  aimSlide(leftPos, leftTarget);
  checkForBtnVisible();
  showOnlyOnStage();
}

void CharSelection::onPrevBtn() {
  if (currentCharCount <= 0) return;
  log::debug("onPrevBtn");
  if (rightBtn) rightBtn->setActive(true);
  setPreviousQuickMove();
  currenObj = model(currentCharCount);
  currentCharCount -= 1;
  nextObj = model(currentCharCount);
  moveRight = true;
  aimSlide(rightPos, rightTarget);
  checkForBtnVisible();
  showOnlyOnStage();
}

void CharSelection::aimSlide(float outX, Vec3& outTarget) {
  // The targets are also taken each frame of the slide; taking them at the
  // press too means a second press before the next frame finishes this
  // slide on its own targets, not on those of an earlier one (or the origin).
  if (Transform* out = currenObj.get()) outTarget = Vec3(outX, out->position().y, out->position().z);
  if (Transform* in = nextObj.get()) centerPosTarget = Vec3(centerPos, in->position().y, in->position().z);
}

void CharSelection::setPreviousQuickMove() {
  if (moveLeft) {
    moveLeft = false;
    if (currenObj) currenObj->setPosition(leftTarget);
    if (nextObj) nextObj->setPosition(centerPosTarget);
  }
  if (moveRight) {
    moveRight = false;
    if (currenObj) currenObj->setPosition(rightTarget);
    if (nextObj) nextObj->setPosition(centerPosTarget);
  }
}

void CharSelection::update() {
  const float step = moveSpeed * Time::deltaTime();
  auto slide = [&](float outX, Vec3& outTarget, bool& running) {
    Transform* out = currenObj.get();
    Transform* in = nextObj.get();
    if (!out || !in) {
      running = false;
      return;
    }
    outTarget = Vec3(outX, out->position().y, out->position().z);
    log::debug("CharSelection: \"{}\" slides out to ({}, {}, {})", out->gameObject().name(), outTarget.x,
               outTarget.y, outTarget.z);
    out->setPosition(moveTowards(out->position(), outTarget, step));
    centerPosTarget = Vec3(centerPos, in->position().y, in->position().z);
    in->setPosition(moveTowards(in->position(), centerPosTarget, step));
    if (distance(in->position(), centerPosTarget) < 0.1f) running = false;
  };
  const bool wasSliding = moveLeft || moveRight;
  if (moveLeft) slide(leftPos, leftTarget, moveLeft);
  if (moveRight) slide(rightPos, rightTarget, moveRight);
  if (wasSliding && !moveLeft && !moveRight) showOnlyOnStage();
}
