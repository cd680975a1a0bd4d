/*
 * Models playback as a list of voices with positions in seconds, and holds the system that steps
 * the sources and logs their actions. While mainPlaying_ is true the main clip is the voice at
 * index 0, with one-shots behind it; play, advance and the silencing calls keep to that rule. The
 * source's setters and playback calls change only this state, and endOfFrame moves it on.
 */
#include "platform/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"

#include <algorithm>

namespace s3d {

AudioSource::~AudioSource() = default;

void AudioSource::attached() {
  AudioSystem::instance().add(this);
  if (playOnAwake_ && gameObject().activeInHierarchy()) play();
}
void AudioSource::detaching() { AudioSystem::instance().remove(this); }

// Voices are dropped rather than paused, so reactivation starts a playOnAwake clip from the
// beginning and brings back no one-shots.
void AudioSource::activeChanged(bool activeInHierarchy) {
  // An inactive object falls silent, as its sound belongs to it.
  if (!activeInHierarchy) {
    voices_.clear();
    mainPlaying_ = false;
  } else if (playOnAwake_) {
    play();
  }
}

void AudioSource::setVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::play() {
  if (clip_.empty()) return;
  // Restarting replaces only the main voice, so running one-shots play on.
  if (mainPlaying_) voices_.erase(voices_.begin());
  voices_.insert(voices_.begin(), Voice{clip_, 0, 1, loop_});
  mainPlaying_ = true;
  paused_ = false;
  AudioSystem::instance().record(
      {AudioEvent::Kind::Play, handle(), gameObject().name(), clip_.name, volume_, Engine::get().frameCount()});
}

// One-shots overlap one another and the main clip. The recorded volume is the product: a source at
// 0.5 with a scale of 0.5 logs 0.25.
void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
  if (clip.empty()) return;
  voices_.push_back(Voice{clip, 0, volumeScale, false});
  AudioSystem::instance().record({AudioEvent::Kind::PlayOneShot, handle(), gameObject().name(), clip.name,
                                  volume_ * volumeScale, Engine::get().frameCount()});
}

void AudioSource::stop() {
  voices_.clear();
  mainPlaying_ = false;
  paused_ = false;
  AudioSystem::instance().record(
      {AudioEvent::Kind::Stop, handle(), gameObject().name(), {}, volume_, Engine::get().frameCount()});
}

void AudioSource::pause() {
  paused_ = true;
  AudioSystem::instance().record(
      {AudioEvent::Kind::Pause, handle(), gameObject().name(), {}, volume_, Engine::get().frameCount()});
}

void AudioSource::unPause() {
  paused_ = false;
  AudioSystem::instance().record(
      {AudioEvent::Kind::UnPause, handle(), gameObject().name(), {}, volume_, Engine::get().frameCount()});
}

void AudioSource::advance(float dt) {
  if (paused_) return;
  for (Voice& v : voices_) v.position += dt;
  // The index moves on only past a voice that is kept, since erasing one shifts the next into its
  // place.
  for (std::size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    if (v.position < v.clip.length) {
      ++i;
      continue;
    }
    // A looping clip of zero length fails this test and is removed like a finished one, instead of
    // wrapping for ever.
    if (v.loops && v.clip.length > 0) {
      while (v.position >= v.clip.length) v.position -= v.clip.length;
      ++i;
      continue;
    }
    // Cleared before the erase, as a one-shot may take index 0 next and a later play would delete
    // it as the main voice.
    if (i == 0 && mainPlaying_) mainPlaying_ = false;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

AudioSystem& AudioSystem::instance() {
  static AudioSystem* system = [] {
    auto* made = new AudioSystem();
    Engine::get().addSystem(made, SystemOrder::Audio);
    return made;
  }();
  return *system;
}

void AudioSystem::add(AudioSource* source) { sources_.push_back(source); }
void AudioSystem::remove(AudioSource* source) { std::erase(sources_, source); }

void AudioSystem::record(AudioEvent event) {
  // A long headless run must not grow without bound.
  constexpr std::size_t kKeep = 20000;
  // At 20000 events the oldest 10000 go in one step, which spares shifting the list on each new
  // record. Counts from timesStarted cover only the events still kept.
  if (events_.size() >= kKeep) events_.erase(events_.begin(), events_.begin() + kKeep / 2);
  events_.push_back(std::move(event));
}

int AudioSystem::timesStarted(const std::string& object, const std::string& clip) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return (e.kind == AudioEvent::Kind::Play || e.kind == AudioEvent::Kind::PlayOneShot) && e.object == object &&
           e.clip == clip;
  }));
}

void AudioSystem::endOfFrame(float unscaledDeltaTime) {
  for (AudioSource* s : sources_) s->advance(unscaledDeltaTime);
}

void AudioSystem::reset() {
  sources_.clear();
  events_.clear();
}

}  // namespace s3d
