// The older, simpler animation component: a set of clips played or
// cross-faded by name, with no state machine.
#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace s3d {

class Animation final : public Component {
 public:
  explicit Animation(GameObject& owner) : Component(owner) {}
  ~Animation() override;

  void addClip(AnimationClip clip);
  const std::vector<AnimationClip>& clips() const { return clips_; }
  bool play(std::string_view clip);
  bool crossFade(std::string_view clip, float fadeLength = 0.3f);
  bool isPlaying(std::string_view clip) const { return playing_ == clip; }
  const std::string& playingClip() const { return playing_; }
  float time() const { return time_; }
  // What is fading out during a cross-fade, and how far the fade is.
  const std::string& fadingFrom() const { return fadingFrom_; }
  float fadeProgress() const { return fadeLength_ > 0 ? fadeElapsed_ / fadeLength_ : 1.0f; }

  void advance(float dt);

 protected:
  void attached() override;
  void detaching() override;

 private:
  const AnimationClip* find(std::string_view clip) const;

  std::vector<AnimationClip> clips_;
  std::string playing_;
  float time_ = 0;
  std::string fadingFrom_;
  float fadeLength_ = 0;
  float fadeElapsed_ = 0;
};

}  // namespace s3d
