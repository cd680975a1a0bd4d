/*
 * Keeps a set of named clips and a time cursor for the one that is playing. Starting a clip, with
 * or without a fade, checks the name first and leaves the current playback alone when it is
 * unknown. The animation system then moves the cursor through advance, which also runs out the
 * fade and forgets the clip being left.
 */
#include "platform/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace s3d {

Animation::~Animation() = default;

void Animation::attached() { AnimationSystem::instance().add(this); }
void Animation::detaching() { AnimationSystem::instance().remove(this); }

// A clip with the same name is replaced, so find has at most one match. The list may move in
// memory here, so a pointer from find must not be kept across this call.
void Animation::addClip(AnimationClip clip) {
  std::erase_if(clips_, [&](const AnimationClip& c) { return c.name == clip.name; });
  clips_.push_back(std::move(clip));
}

const AnimationClip* Animation::find(std::string_view clip) const {
  auto it = std::find_if(clips_.begin(), clips_.end(), [&](const AnimationClip& c) { return c.name == clip; });
  return it == clips_.end() ? nullptr : &*it;
}

bool Animation::play(std::string_view clip) {
  if (!find(clip)) {
    log::warn("animation on \"{}\" has no clip \"{}\"", gameObject().name(), clip);
    return false;
  }
  playing_ = std::string(clip);
  time_ = 0;
  fadingFrom_.clear();
  fadeLength_ = fadeElapsed_ = 0;
  return true;
}

bool Animation::crossFade(std::string_view clip, float fadeLength) {
  if (!find(clip)) {
    log::warn("animation on \"{}\" has no clip \"{}\" to fade to", gameObject().name(), clip);
    return false;
  }
  fadingFrom_ = playing_;
  playing_ = std::string(clip);
  time_ = 0;
  fadeLength_ = std::max(0.0f, fadeLength);
  fadeElapsed_ = 0;
  return true;
}

void Animation::advance(float dt) {
  if (playing_.empty()) return;
  time_ += dt;
  // Subtracting keeps the overshoot: a 1 s clip at 1.2 s goes on from 0.2 s. Without the length
  // check a looping clip of zero length would never leave the loop.
  if (const AnimationClip* c = find(playing_); c && c->loop && c->length > 0) {
    while (time_ >= c->length) time_ -= c->length;
  }
  if (!fadingFrom_.empty()) {
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fadeLength_) fadingFrom_.clear();
  }
}

}  // namespace s3d
