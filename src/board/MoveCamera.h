// The board camera. It keeps a position goal and a set of angles as its
// rotation goal, and eases toward both by one eighth of the remaining way
// every frame. A moving token points it close behind and 45 degrees down;
// at the end of a move it goes back to the overview, looking straight down.
// The easing is per frame, not per game second, so it goes on while the
// game is paused.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"

class MoveCamera : public s3d::Script {
 public:
  static constexpr float kEase = 0.125f;

  explicit MoveCamera(s3d::GameObject& owner);

  // Goals: (charPos.x, 2, charPos.z - 2), tilted 45 degrees down.
  void followCharaterPos(s3d::Vec3 charPos);
  // Goals: the overview position, looking straight down (90, 0, 0).
  void moveCamToOldPos();

  s3d::Vec3 positionGoal() const { return camEndPos; }
  s3d::Vec3 rotationGoal() const { return camTurnPos; }
  s3d::Vec3 overviewPosition() const { return camStartpos; }

 protected:
  void start() override;
  void update() override;
  // Once the easing has come as close as floats go, update changes nothing.
  bool idle() const override;
  // It eases its own transform toward its own goals, and only the drawing
  // and the pointer's ray look through it.
  bool updatesOnlyItself() const override { return !transform().parent(); }

 private:
  s3d::Vec3 camStartpos{0, 0, 0};
  s3d::Vec3 camEndPos{0, 0, 0};
  s3d::Vec3 camTurnPos{0, 0, 0};
  s3d::Ref<s3d::Transform> camEndRotation;
  bool started_ = false;
  void setGoals(s3d::Vec3 position, s3d::Vec3 angles);
  // Whether the last step of the position (of the angles) left it as it was,
  // and it still is (MoveCamera.cpp).
  bool positionStands() const;
  bool turnStands(const s3d::Transform* turned) const;
  bool positionStands_ = false;
  bool turnStands_ = false;
  s3d::Vec3 stoodAt_{0, 0, 0};
  s3d::Quat stoodTurned_{1, 0, 0, 0};
};
