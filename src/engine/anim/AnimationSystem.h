// Advances every animator and legacy animation on game time, once per
// frame after update and the routines (a paused game holds every pose).
#pragma once

#include "engine/core/EngineSystem.h"

#include <vector>

namespace s3d {

class Animator;
class Animation;

class AnimationSystem final : public EngineSystem {
 public:
  // Registers itself with the engine on first use.
  static AnimationSystem& instance();

  void add(Animator* animator);
  void remove(Animator* animator);
  void add(Animation* animation);
  void remove(Animation* animation);

  void afterUpdate(float deltaTime) override;
  void reset() override;
  // Animators are data that advance on game time; no script runs from them.
  bool idle() const override { return true; }
  void idleFrame(float deltaTime, float /*unscaledDeltaTime*/) override { afterUpdate(deltaTime); }

 private:
  std::vector<Animator*> animators_;
  std::vector<Animation*> animations_;
};

}  // namespace s3d
