// A die-orientation test: a button turns the die to the set angles about x
// and z, keeping its heading, to try the face readings by hand.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"

class DiceTest : public s3d::Script {
 public:
  explicit DiceTest(s3d::GameObject& owner);

  void OnBtnClick();

  // Set in the scene.
  void configure(s3d::GameObject& die, float x, float z) {
    diceObj = die;
    rotateX = x;
    rotateZ = z;
  }

 private:
  s3d::Ref<s3d::GameObject> diceObj;
  float rotateX = 0;
  float rotateZ = 0;
};
