// The die's throw: a tap on the board, the computer's scheduled throw, or
// the online throw message all end in one upward push of random strength
// and a spin about one of two random axes; the physics tumbles the die and
// the face reading on the same object reports the number. A local throw
// also turns the die in flight by one of the cube's own turns, so that the
// new face does not depend on the old one.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/Rigidbody.h"

#include <cstdint>
#include <memory>

class DisplayDieValue;
class TurnCycle;

class DieApplyFource : public s3d::Script {
 public:
  // The view id the die carries on both devices of a match.
  static constexpr int kViewId = 1;
  // The throw: an upward force drawn from [kMinForce, kMaxForce), applied as
  // a continuous force over one physics step.
  static constexpr int kMinForce = 1500;
  static constexpr int kMaxForce = 1800;
  // How far a tap's ray through the pointer looks for the board.
  static constexpr float kTapRayLength = 25.0f;
  // How long, in seconds of wall time, an online tap waits for its throw
  // message to come back before the tap is given back to the player (with
  // a log line). A message that comes later still throws; one that comes
  // while the last throw is still shown or moved is refused on every device.
  static constexpr double kOnlineThrowWaitSeconds = 10.0;
  // When, in game seconds after the push, a local throw turns the die in
  // its flight by one of the cube's own turns (see turnDieInFlight); it is
  // rising then, well clear of the board.
  static constexpr float kFlightTurnDelay = 0.25f;
  // The cube's own turns: the 24 rotations that map the cube onto itself.
  static constexpr int kCubeTurns = 24;

  // Scene settings.
  float torqueAmount = 10.0f;
  s3d::ForceMode forceMode = s3d::ForceMode::Force;
  s3d::AudioClip throwSound;
  s3d::Ref<s3d::GameObject> setDiceValuePanel;
  // Whether a local throw turns the die in flight by one of the cube's own
  // turns (see turnDieInFlight). Off, the face that comes up is left to the
  // physics alone, which the fairness tests use to show what they catch.
  bool turnInFlight = true;

  // Whether a tap on the board may throw now. The board's turn cycle opens
  // and closes it (every throw closes it); a die with no turn cycle (the
  // die's own rig) opens it when it starts and closes it when thrown.
  static inline bool enableClickNow = false;
  // The board's turn cycle, handed in by the scene builder: a tap throws
  // only when it lets the player throw. Empty on the die's own rig.
  std::weak_ptr<const TurnCycle> turns;
  // The live die of the board scene.
  static inline s3d::Ref<DieApplyFource> myObj;

  explicit DieApplyFource(s3d::GameObject& owner);

  static DieApplyFource* getMyClassObj() { return myClassInst.get(); }

  // Online: a tap's throw message has been sent and has not come back.
  bool isAwaitingThrowMessage() const { return onlineThrowSent_; }

  void throwDieNow();
  void ThrowSysDie(float sec);
  void setVolume(float val);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  // Otherwise its update only answers a tap.
  bool idle() const override { return !onlineThrowSent_; }

 private:
  void RPC_RoolDiceWithValue(std::int32_t diceValue);
  void applyForceOnDice();
  void showPlane();
  void turnDieInFlight();
  bool tapHitsBoard() const;
  bool turnIsPlayers() const;
  void expireOnlineThrow();
  DisplayDieValue* faceReading() const;

  s3d::Ref<s3d::AudioSource> playSound;
  s3d::Ref<s3d::Rigidbody> rb;
  s3d::Ref<s3d::NetworkView> pv;
  // An online tap waits for its throw message; taps until then are refused,
  // for kOnlineThrowWaitSeconds at most.
  bool onlineThrowSent_ = false;
  double onlineThrowSentAt_ = 0;  // unscaled time of the send
  std::int32_t onlineThrowValue_ = 0;
  // The cube turn drawn for the local throw in flight.
  int flightTurn_ = 0;

  static inline s3d::Ref<DieApplyFource> myClassInst;
};
