// An animation test panel for a character: four buttons drive the boolean
// parameters of the first animator on the object or its children.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"

class buttonControl_script : public s3d::Script {
 public:
  explicit buttonControl_script(s3d::GameObject& owner);

  void CrippledWalk();
  void Idle();
  void Run();
  void Dance();

  s3d::Animator* animator() const { return anim.get(); }

 protected:
  void awake() override;

 private:
  s3d::Ref<s3d::Animator> anim;
  // The parameter flipped, or a log line when the object has no animator.
  void invert(const char* parameter);
  void set(const char* parameter, bool value);
};
