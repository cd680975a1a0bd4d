// The selection scene of a game against the computer, in two stages: the
// group for choosing the player's character, then the group for choosing
// the opponent's; confirming the second loads the board. The back key or
// the back button returns to the main menu. The main camera also turns in
// 90-degree steps among the models placed around it; while it turns the
// models are told, through the scene's event hub, to return to rest.
//
// Entering the scene marks the coming game as one against the computer,
// shows the swipe hint for 1.5 seconds and asks for a bottom banner.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <vector>

class Rotate_Me;

class Camera_Rotate : public s3d::Script {
 public:
  // A turn that has come this close (degrees) to its target ends there: the
  // per-frame spherical interpolation only ever covers a share of what is
  // left, and in single precision the last hundredths of a degree may never
  // close, so the exact test alone could leave a turn running for ever.
  static constexpr float kSnapDegrees = 0.2f;

  explicit Camera_Rotate(s3d::GameObject& owner);

  std::vector<s3d::Ref<s3d::GameObject>> characters;
  s3d::Ref<s3d::GameObject> swipeInfoText;
  s3d::Ref<s3d::GameObject> playerCharGrp;
  s3d::Ref<s3d::GameObject> enemyCharGrp;

 private:
  std::int32_t charLen = 0;
  std::int32_t showingChar = 0;
  s3d::Ref<s3d::Transform> camTrans;
  bool startRotate = false;
  s3d::Quat nextLookAtPos{1, 0, 0, 0};

 public:
  void nextBtn();
  void prevBtn();
  void resetBtn();
  void onCharSelection();
  void onEnemySelection();
  void BackToMainScene();

  std::int32_t showing() const { return showingChar; }
  bool turning() const { return startRotate; }
  // The model the camera faces (or turns to) when that is one of the
  // characters standing around it; nullptr when it faces the carousels.
  // Confirming there chooses that character: what is in view is chosen.
  Rotate_Me* stationInView() const;
  s3d::Quat turnTarget() const { return nextLookAtPos; }

 protected:
  void start() override;
  void update() override;

 private:
  void setCharPosNow();
  void hideSwipText();
  void clearAdsUnlessSkipped();
  void raiseDrag(bool enableDrag);
};
