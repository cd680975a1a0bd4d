// The state machine an animator runs: named states (each playing a clip),
// parameters with defaults, and transitions taken when their conditions on
// the parameters hold. Shared by every animator made from it.
#pragma once

#include "platform/anim/AnimationClip.h"

#include <string>
#include <vector>

namespace s3d {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  float defaultValue = 0;  // 0/1 for bools and triggers
};

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  float speed = 1.0f;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals };

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; triggers are consumed
  float duration = 0.1f;  // as a fraction of the source state's length
};

struct AnimatorController {
  std::string defaultState;
  std::vector<AnimatorState> states;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorTransition> transitions;

  const AnimatorState* findState(const std::string& name) const {
    for (const auto& s : states) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }
};

}  // namespace s3d
