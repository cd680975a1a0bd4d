// A character model of the selection scene: it names the character it shows
// (myChar, which the carousel reads), turns about its up axis while the
// pointer drags it sideways, plays its moving animation while the pointer
// rests on it and its idle animation when the pointer leaves, and returns to
// its resting orientation when the scene's event hub tells it to.
//
// A press or a drag that began on a user-interface control, and the pointer
// resting over one, belong to the control: the model behind it neither
// turns nor plays its hover animation then.
#pragma once

#include "board/GameConfi.h"
#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <string>

class Rotate_Me : public s3d::Script {
 public:
  explicit Rotate_Me(s3d::GameObject& owner);

 private:
  std::int32_t rotSpeed = 20;
  s3d::Ref<s3d::Transform> myTrans;

 public:
  // The resting orientation: world Euler angles in degrees.
  s3d::Vec3 resetToOriginal{0, 0, 0};

 private:
  std::string myX = "Mouse X";
  // Named for symmetry with myX; the turn does not use it.
  std::string myY = "Mouse Y";

 public:
  std::string movingAnimationName;
  std::string idealAnimatinoName;
  s3d::Ref<s3d::Animator> myAnimator;
  GameConfi::GameChars myChar = GameConfi::GameChars::KnighChar;

  // The turn of one drag frame for a horizontal axis value, in degrees,
  // computed in single precision in the order the factors are written.
  static float dragTurnDegrees(float axisValue, std::int32_t factor);

 protected:
  void start() override;
  void onDisable() override;
  void onPointerOver() override;
  void onPointerExit() override;
  void onPointerDrag() override;

 private:
  void dragEnalbeDisable(bool canDragEnalbe);
  void resetPosNow();
  s3d::Routine resetPosAfterDelay();

  bool subscribed_ = false;
  bool hovering_ = false;
};
