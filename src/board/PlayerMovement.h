// A token on the board. The route planner turns a die count into a target
// box and cuts the walk into at most three straight legs (along the row,
// one step up into the next row, along the next row); the motion walks the
// legs one frame at a time at a fixed speed, climbs a ladder or plays a
// snake bite when the walk ends on one, brings the token to rest, re-reads
// its box from where it stands, and hands the turn back.
#pragma once

#include "board/GameConfi.h"
#include "board/RuleSet.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/math/Types.h"

#include <array>
#include <deque>
#include <optional>
#include <string>

class MoveCamera;

namespace s3d {
class Rigidbody;
}

class PlayerMovement : public s3d::Script {
 public:
  // How long a token rests after a move before the move is over and the
  // turn goes on (the turn controller waits as long after tokenSettled).
  static constexpr float kRestSeconds = 2.0f;

  explicit PlayerMovement(s3d::GameObject& owner);
  ~PlayerMovement() override;

  // --- Scene settings and state, in the order the scripts know them ------
  s3d::Ref<s3d::GameObject> myObj;
  s3d::AudioClip walkSound;
  s3d::AudioClip SnakeBiteSound;
  s3d::AudioClip dieScratchSound;
  std::string movingAnimation;
  std::string closingAnimation;
  s3d::AudioClip closingSound;  // may be empty: the token then rests silently
  GameConfi::GameChars myCharname = GameConfi::GameChars::KnighChar;
  s3d::Template snakeByte_Eff;
  s3d::Ref<s3d::Rigidbody> rb;  // its position is the token's position
  bool startXMoveNow = false;
  bool startYMoveNow = false;
  bool moveOnLadder = false;
  s3d::Ref<s3d::GameObject> ladderToPosObj;
  // The plan: the x at which each leg along x ends; -1 marks an empty slot.
  std::array<float, 3> toX{-1, -1, -1};
  int currentToXCount = 0;
  float toZ = 1.0f;
  int nextCutOff = 10;
  int rowCount = 1;
  int currentBoxNumber = 0;
  int toBeMoveBoxNumber = 0;
  int debugDiceMove = -1;
  s3d::Ref<s3d::AudioSource> playSound;
  s3d::Ref<MoveCamera> camScript;
  s3d::Ref<s3d::Animator> myAnimCtr;
  bool startOnce = false;
  // The house rules the token's moves follow (set by the turn controller).
  boardRules::RuleSet rules;

  // --- Route planning ----------------------------------------------------
  // Starts a move of a die value. The token announces its moves through the
  // board's events (tokenSettled); the turn controller listens.
  void moveMySteps(int numberOfSteps);
  // The box a move of this die value from where the token stands walks to,
  // or none when it is refused ("No move": the count passes box 100).
  std::optional<int> targetOf(int numberOfSteps) const;
  // Puts the token straight back on the box (the third 6 of a turn), then
  // comes to rest there as after a move.
  void moveBackTo(int box);
  int myCurrentNumber() const { return currentBoxNumber; }
  void resetToStart();
  // Stands the token at rest on a box (0, the start square, to 99), as a
  // resumed game left it.
  void placeOnBox(int box);
  void getToXStepArray(int dieCount);
  void checkForNextX();
  void updateMyValues();
  void debugXYMove(int xval, int zval, int currentBx, int diceRollNumber);
  void trace(const std::string& logMsg);

  // --- Motion ------------------------------------------------------------
  void moveX();
  void moveY();
  void checkForLadderOnBox();
  void stopPlayerMovement(const std::string& animName);
  void canMoveNow(bool resetCamPos);
  void snakeByteEff();
  void setVolume(float val);
  void pauseVolume(bool isMute);

  // From a die value to the hand-back of the turn.
  bool isMoving() const { return moveInProgress_; }
  // From a die value it takes to the moment it comes to rest; a refused
  // move never walks.
  bool isWalking() const { return walking_; }
  // The token's position as every computation here sees it.
  s3d::Vec3 bodyPosition() const;

 protected:
  void onEnable() override;
  void update() override;
  bool idle() const override { return !startXMoveNow && !startYMoveNow && !moveOnLadder; }
  void onCollisionEnter(const s3d::Collision& collision) override;

 private:
  s3d::Routine canMoveNowRoutine(bool resetCamPos);
  s3d::Routine snakeByteRoutine();
  void climbStep();
  void placeBody(s3d::Vec3 position);
  void setHeading(float degrees);
  void followWithCamera();
  void startMove(int count);

  bool moveInProgress_ = false;
  bool walking_ = false;
  // The walk goes back along its row (bounced off box 100).
  bool walksBack_ = false;
  std::deque<int> waitingMoves_;
};
