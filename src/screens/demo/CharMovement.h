// A jump test: a character body that jumps on the space key (or its
// button) when it stands on the ground and is still, and tells its animator
// how fast it moves up or down.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"

class CharMovement : public s3d::Script {
 public:
  explicit CharMovement(s3d::GameObject& owner);

  float jumpSpeed = 600;
  bool grounded = false;
  s3d::Ref<s3d::Transform> groundCheck;
  float groundRadius = 0.2f;
  s3d::LayerMask whatIsGround = s3d::LayerMask::nothing();

 private:
  s3d::Ref<s3d::Animator> anim;

 public:
  s3d::Ref<s3d::Rigidbody> rb;
  float vSpeed = 0;

  void Jump();

 protected:
  void awake() override;
  void fixedUpdate() override;
  void update() override;
};
