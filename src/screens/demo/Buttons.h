// A development panel for the horse's older clip-based animation: one row
// of buttons, each cross-fading to the clip of its own name.
#pragma once

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"

#include <array>

class Buttons : public s3d::Script {
 public:
  // The buttons, in the order they are laid out; each names its clip.
  static constexpr std::array<const char*, 5> kClips = {"ideal", "headShake", "close", "walk", "open"};

  explicit Buttons(s3d::GameObject& owner) : s3d::Script(owner) {}

  s3d::Ref<s3d::GameObject> horseObj;
  s3d::Ref<s3d::Animation> anim;

 protected:
  void onGui(s3d::Gui& gui) override;
};
