/*
 * Runs a state machine over a shared controller description: parameters are set from outside,
 * transitions test them, and advance moves the clock of the current state. A fade holds two states
 * at once, current_ being left and next_ being entered, and no other transition is tested until it
 * ends. The settled_ flag spares the transition walk while neither a parameter nor the state has
 * changed, so code that changes either must clear it.
 */
#include "platform/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace s3d {

Animator::Animator(GameObject& owner, std::shared_ptr<const AnimatorController> controller) : Component(owner) {
  setController(std::move(controller));
}

Animator::~Animator() = default;

void Animator::attached() { AnimationSystem::instance().add(this); }
void Animator::detaching() { AnimationSystem::instance().remove(this); }

// Starts afresh: parameters return to the controller's defaults and a running fade is dropped.
// Without a named default state the first in the list is used; with no controller current_ stays
// empty and advance does nothing.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  parameters_.clear();
  current_.clear();
  next_.clear();
  currentTime_ = 0;
  if (controller_) {
    for (const auto& p : controller_->parameters) parameters_[p.name] = p.defaultValue;
    current_ = controller_->defaultState;
    if (current_.empty() && !controller_->states.empty()) current_ = controller_->states.front().name;
  }
  stateChanged();
}

// Must follow a change of current_ or controller_, because state_ caches a pointer into the
// controller's states and would otherwise describe the old one.
void Animator::stateChanged() {
  state_ = controller_ ? controller_->findState(current_) : nullptr;
  settled_ = false;
}

bool Animator::hasState(std::string_view state) const {
  return controller_ && controller_->findState(std::string(state)) != nullptr;
}

float Animator::stateLength(std::string_view state) const {
  if (!controller_) return 0;
  const AnimatorState* s = controller_->findState(std::string(state));
  return s ? s->clip.length : 0;
}

void Animator::play(std::string_view state, float normalizedTime) {
  if (!hasState(state)) {
    log::warn("animator on \"{}\" has no state \"{}\" to play", gameObject().name(), state);
    return;
  }
  current_ = std::string(state);
  // The start is a fraction of the state's length: 0.5 in a 2 s clip starts at 1 s.
  currentTime_ = normalizedTime * stateLength(state);
  next_.clear();
  stateChanged();
}

void Animator::crossFade(std::string_view state, float normalizedDuration) {
  if (!hasState(state)) {
    log::warn("animator on \"{}\" has no state \"{}\" to cross-fade to", gameObject().name(), state);
    return;
  }
  // The fade is measured in lengths of the target state, so 0.25 towards a 2 s state lasts 0.5 s.
  // A zero result, from a zero duration or an empty clip, becomes a plain play.
  const float length = std::max(0.0f, normalizedDuration) * stateLength(state);
  if (length <= 0 || current_.empty()) {
    play(state);
    return;
  }
  // A fade begun during another replaces its target, while current_ remains the state being left.
  next_ = std::string(state);
  nextTime_ = 0;
  transitionLength_ = length;
  transitionElapsed_ = 0;
}

// During a fade the state being entered is the one compared, so calling this repeatedly does not
// restart it.
void Animator::ensurePlaying(std::string_view state) {
  if (next_.empty() ? current_ == state : next_ == state) return;
  play(state);
}

bool Animator::hasParameter(std::string_view name) const {
  if (parameters_.find(name) != parameters_.end()) return true;
  log::warn("animator on \"{}\" has no parameter \"{}\"", gameObject().name(), name);
  return false;
}

void Animator::setBool(std::string_view name, bool value) {
  if (!hasParameter(name)) return;
  parameters_.find(name)->second = value ? 1.0f : 0.0f;
  settled_ = false;
}
bool Animator::getBool(std::string_view name) const {
  auto it = parameters_.find(name);
  return it != parameters_.end() && it->second != 0;
}
void Animator::setFloat(std::string_view name, float value) {
  if (!hasParameter(name)) return;
  parameters_.find(name)->second = value;
  settled_ = false;
}
float Animator::getFloat(std::string_view name) const {
  auto it = parameters_.find(name);
  return it == parameters_.end() ? 0.0f : it->second;
}
// Parameters of all types share one float map, so integers stay exact only up to 16,777,216 in
// size.
void Animator::setInteger(std::string_view name, int value) {
  if (!hasParameter(name)) return;
  parameters_.find(name)->second = static_cast<float>(value);
  settled_ = false;
}
int Animator::getInteger(std::string_view name) const { return static_cast<int>(getFloat(name)); }
// A trigger is a bool that the transition using it clears; set during a fade, it waits until the
// fade is over.
void Animator::setTrigger(std::string_view name) { setBool(name, true); }
void Animator::resetTrigger(std::string_view name) { setBool(name, false); }
bool Animator::getTrigger(std::string_view name) const { return getBool(name); }

// The time of a looping state is not wrapped, so this can pass 1: a 2 s loop after 5 s gives 2.5.
float Animator::currentNormalizedTime() const {
  const float length = stateLength(current_);
  return length > 0 ? currentTime_ / length : 0.0f;
}

float Animator::transitionProgress() const {
  if (next_.empty() || transitionLength_ <= 0) return 0;
  return std::min(1.0f, transitionElapsed_ / transitionLength_);
}

// The conditions must hold together, and an empty list holds at once. An unknown parameter reads
// as 0, without a warning.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    const float v = getFloat(c.parameter);
    switch (c.mode) {
      case ConditionMode::If:
        if (v == 0) return false;
        break;
      case ConditionMode::IfNot:
        if (v != 0) return false;
        break;
      case ConditionMode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case ConditionMode::Less:
        if (!(v < c.threshold)) return false;
        break;
      case ConditionMode::Equals:
        if (v != c.threshold) return false;
        break;
    }
  }
  return true;
}

void Animator::applyTransitions() {
  if (!controller_ || !next_.empty() || settled_) return;
  for (const auto& t : controller_->transitions) {
    // An empty from matches whichever state is current. The first transition in list order that
    // holds wins, so the order sets the priority.
    if (!t.from.empty() && t.from != current_) continue;
    // Skipping transitions into the current state keeps one whose condition stays true from
    // restarting it each frame.
    if (t.to == current_ || !conditionsHold(t)) continue;
    // Triggers are consumed by the transition that used them.
    for (const auto& c : t.conditions) {
      for (const auto& p : controller_->parameters) {
        if (p.name == c.parameter && p.type == AnimatorParameterType::Trigger) parameters_[p.name] = 0;
      }
    }
    settled_ = false;
    crossFade(t.to, t.duration);
    return;
  }
  // Conditions depend only on parameters and the current state, so the result stands until one of
  // them changes.
  settled_ = true;
}

void Animator::advance(float dt) {
  if (!controller_ || current_.empty()) return;
  const AnimatorState* state = state_;
  const float speed = state ? state->speed : 1.0f;
  currentTime_ += dt * speed;
  if (state && !state->clip.loop && currentTime_ > state->clip.length) currentTime_ = state->clip.length;
  if (!next_.empty()) {
    nextTime_ += dt;
    transitionElapsed_ += dt;
    if (transitionElapsed_ >= transitionLength_) {
      current_ = next_;
      // The new state keeps the time it gained while fading in, so its pose does not jump back to
      // the start.
      currentTime_ = nextTime_;
      next_.clear();
      stateChanged();
    }
  }
  applyTransitions();
}

}  // namespace s3d
