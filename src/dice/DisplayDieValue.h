// The die's face reading. Against the computer it waits for the physics to
// put the die to sleep and reads the face whose marker lies straight above
// the die's centre; a throw still unread after 5 seconds moves the die back
// to its home position to fall again. In an online match the number comes
// with the throw message and the die is turned to show it. Either way the
// number reaches the turn controller once per throw. It also plays the
// landing sound whenever the die strikes the board.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/math/Types.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"

#include <cstdint>
#include <map>

class DisplayDieValue : public s3d::Script {
 public:
  // How long a local throw may stay unread before the die is moved home.
  static constexpr float kStuckSeconds = 5.0f;

  // Scene settings.
  s3d::LayerMask dieValueColliderLayer = s3d::LayerMask::everything();
  s3d::Ref<s3d::GameObject> mainGameObj;
  s3d::AudioClip diceSound;

  // The number last reported to the turn controller.
  std::int32_t currentValue = 1;

  explicit DisplayDieValue(s3d::GameObject& owner);

  void chekForDiceFaceValue();
  void setDiceValue(std::int32_t diceValue);
  void setVolume(float val);

  // Read-only views for tests and tools.
  bool isWatching() const { return canCheckForDiceFace; }
  std::int32_t pendingValue() const { return preDiceValue; }
  s3d::Vec3 homePosition() const { return diceCurrentPos; }
  // The Euler angles that put a face on top.
  const std::map<std::int32_t, s3d::Vec3>& faceAngles() const { return diceAngleValue; }

 protected:
  void awake() override;
  void update() override;
  bool idle() const override;
  void onTriggerEnter(s3d::Collider& other) override;
  void onCollisionEnter(const s3d::Collision& collision) override;

 private:
  void checkForDiceStuck();
  void report(std::int32_t value);

  s3d::Ref<s3d::Rigidbody> rb;
  s3d::Ref<s3d::AudioSource> playSound;
  bool canCheckForDiceFace = false;
  s3d::Vec3 diceCurrentPos{0, 0, 0};
  std::int32_t preDiceValue = 0;
  bool isTriggerEnter = false;
  std::map<std::int32_t, s3d::Vec3> diceAngleValue;
  bool warnedUnmarkedHit_ = false;
};
