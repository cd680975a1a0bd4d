/*
 * Holds the animators and legacy animations that have attached themselves and steps them in one
 * pass, animators first. It does not own them: the components add themselves when attached and
 * must remove themselves when detaching, or the walk would follow a dangling pointer.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/core/Engine.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

#include <algorithm>

namespace s3d {

AnimationSystem& AnimationSystem::instance() {
  // The first call builds the system and registers it; later calls return the same object.
  static AnimationSystem* system = [] {
    auto* made = new AnimationSystem();
    Engine::get().addSystem(made, SystemOrder::Animation);
    return made;
  }();
  return *system;
}

void AnimationSystem::add(Animator* animator) { animators_.push_back(animator); }
void AnimationSystem::remove(Animator* animator) { std::erase(animators_, animator); }
void AnimationSystem::add(Animation* animation) { animations_.push_back(animation); }
void AnimationSystem::remove(Animation* animation) { std::erase(animations_, animation); }

void AnimationSystem::afterUpdate(float deltaTime) {
  // Index walks: an animator's owner may not change the list from here, but
  // keep to the snapshot the frame began with all the same.
  const std::size_t animators = animators_.size();
  // The first bound leaves components added during the walk for the next frame; the second keeps
  // the index valid if the list shrinks.
  for (std::size_t i = 0; i < animators && i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a->enabled() && a->gameObject().activeInHierarchy()) a->advance(deltaTime);
  }
  const std::size_t animations = animations_.size();
  for (std::size_t i = 0; i < animations && i < animations_.size(); ++i) {
    Animation* a = animations_[i];
    if (a->enabled() && a->gameObject().activeInHierarchy()) a->advance(deltaTime);
  }
}

void AnimationSystem::reset() {
  animators_.clear();
  animations_.clear();
}

}  // namespace s3d
