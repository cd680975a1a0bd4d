// A carousel of character models on the selection scene: one model stands
// in the centre; next slides it out to the left and the following one in
// from the right, previous does the opposite. The character of the model
// that is (or is sliding into) the centre is written at once to the side's
// choice in GameConfi: charPlayer1 for the player's carousel, charPlayer2
// for the one marked as the opponent's. A press during a slide first puts
// both sliding models on their targets, so at most one slide runs.
#pragma once

#include "board/GameConfi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <vector>

class CharSelection : public s3d::Script {
 public:
  explicit CharSelection(s3d::GameObject& owner);

 private:
  bool isEnmyChar = false;
  std::int32_t totChar = 0;
  std::int32_t currentCharCount = 0;

 public:
  float leftPos = -144;
  float rightPos = 146;
  float centerPos = -9;

 private:
  s3d::Vec3 leftTarget{0, 0, 0};
  s3d::Vec3 rightTarget{0, 0, 0};
  s3d::Vec3 centerPosTarget{0, 0, 0};

 public:
  float moveSpeed = 100;
  s3d::Ref<s3d::GameObject> leftBtn;
  s3d::Ref<s3d::GameObject> rightBtn;
  s3d::Ref<s3d::Transform> currenObj;
  s3d::Ref<s3d::Transform> nextObj;

 private:
  bool moveLeft = false;
  bool moveRight = false;

 public:
  s3d::Ref<s3d::Transform> gameChars;

 private:
  std::vector<s3d::Ref<s3d::Transform>> charList;

 public:
  void onNextBtn();
  void onPrevBtn();

  // Set in the scene: whether this carousel chooses side 2's character.
  void setIsEnmyChar(bool value) { isEnmyChar = value; }
  bool enemyCarousel() const { return isEnmyChar; }
  std::int32_t currentIndex() const { return currentCharCount; }
  std::int32_t modelCount() const { return totChar; }
  bool sliding() const { return moveLeft || moveRight; }
  // The character of the centred model (the current choice); false when
  // the carousel has no model.
  bool centredCharacter(GameConfi::GameChars& out) const;

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void takeModels();
  void leaveOutPlayersChoice();
  void aimSlide(float outX, s3d::Vec3& outTarget);
  void setPreviousQuickMove();
  void checkForBtnVisible();
  void showOnlyOnStage();
  s3d::Transform* model(std::int32_t index) const;
};
