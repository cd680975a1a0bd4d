// An animator: plays the states of its controller, cross-fades between
// them over a normalised transition (a fraction of the state's length),
// keeps bool, float, int and trigger parameters, and takes the
// controller's transitions when their conditions hold. It advances on game
// time after update, so a paused game holds every pose.
#pragma once

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace s3d {

class Animator final : public Component {
 public:
  explicit Animator(GameObject& owner, std::shared_ptr<const AnimatorController> controller = nullptr);
  ~Animator() override;

  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Jumps to a state; an unknown name is logged and ignored.
  void play(std::string_view state, float normalizedTime = 0);
  // Blends into a state over `normalizedDuration` of that state's length.
  void crossFade(std::string_view state, float normalizedDuration);
  // Plays a state unless it is already playing (or being faded into), in
  // which case it goes on where it is. For callers that ask for a state on
  // every frame (a hover animation): play() would hold it on its first pose.
  void ensurePlaying(std::string_view state);

  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getTrigger(std::string_view name) const;

  const std::string& currentStateName() const { return current_; }
  // Seconds and the fraction of the clip played in the current state (may
  // pass 1 for a looping clip: the whole part counts the loops).
  float currentTime() const { return currentTime_; }
  float currentNormalizedTime() const;
  bool isInTransition() const { return !next_.empty(); }
  const std::string& nextStateName() const { return next_; }
  float transitionProgress() const;  // 0..1 while in transition
  // The clip length of a state, 0 for an unknown one.
  float stateLength(std::string_view state) const;
  bool hasState(std::string_view state) const;

  // How fast its model walks, in steps a second: the renderer's walk cycle
  // follows it, so the stride keeps up with the ground the model covers.
  float walkSpeed() const { return walkSpeed_; }
  void setWalkSpeed(float stepsPerSecond) { walkSpeed_ = stepsPerSecond; }

  // Advances by dt seconds of game time (the animation system calls it).
  void advance(float dt);

 protected:
  void attached() override;
  void detaching() override;

 private:
  bool hasParameter(std::string_view name) const;
  void applyTransitions();
  bool conditionsHold(const AnimatorTransition& t) const;
  // The current state changed: its entry is looked up once, and the
  // transitions are asked again.
  void stateChanged();

  std::shared_ptr<const AnimatorController> controller_;
  std::map<std::string, float, std::less<>> parameters_;
  std::string current_;
  float currentTime_ = 0;
  std::string next_;
  float nextTime_ = 0;
  float transitionLength_ = 0;  // seconds
  float transitionElapsed_ = 0;
  float walkSpeed_ = 1;
  const AnimatorState* state_ = nullptr;  // the current one's, in the controller (which never changes)
  // No transition could be taken the last time they were asked, and neither
  // a parameter nor the state has changed since: none can be now.
  bool settled_ = false;
};

}  // namespace s3d
