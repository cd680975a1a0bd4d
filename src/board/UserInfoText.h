// The animated turn banner ("It's Your Turn", "No move"). Showing a text is
// also what opens the die to the player's tap again.
#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

class TurnCycle;

class UserInfoText : public s3d::Script {
 public:
  // The live banner of the board scene.
  static inline s3d::Ref<UserInfoText> myObj;

  s3d::Ref<s3d::Animator> textAnim;
  // Its length is how long a text stays up.
  s3d::AnimationClip tst{"tstAnim", 1.5f};
  s3d::Ref<s3d::Text> textObjVal;
  // The board's turn cycle, handed in by the scene builder; it owns the
  // die's tap gate, which a shown text opens.
  std::weak_ptr<TurnCycle> turns;

  explicit UserInfoText(s3d::GameObject& owner);

  // Starts one run of the banner and returns at once. With waitAndDisplay
  // the text appears after 1.3 seconds of game time, otherwise next frame.
  void startTextAnimation(const std::string& textVal, bool waitAndDisplay);

  // One run: parms holds the text and the wait flag as text ("True"/"False").
  s3d::Routine startTextAnim(s3d::Values parms);

 protected:
  void awake() override;
};
