// A source of sound on an object: a main clip that plays (and may loop),
// plus one-shot voices layered over it. Sound runs on the wall clock, not
// game time; pausing a source holds every voice where it is.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

#include <vector>

namespace s3d {

class AudioSource final : public Component {
 public:
  struct Voice {
    AudioClip clip;
    float position = 0;  // seconds into the clip
    float volumeScale = 1;
    bool loops = false;
  };

  explicit AudioSource(GameObject& owner) : Component(owner) {}
  ~AudioSource() override;

  const AudioClip& clip() const { return clip_; }
  void setClip(AudioClip clip) { clip_ = std::move(clip); }
  float volume() const { return volume_; }
  void setVolume(float volume);  // clamped to [0, 1]
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool value) { playOnAwake_ = value; }

  // Starts the main clip from its beginning (replacing a playing one).
  void play();
  // Layers a clip over whatever plays; never loops.
  void playOneShot(const AudioClip& clip, float volumeScale = 1);
  // Silences the main clip and every one-shot.
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const { return !paused_ && !voices_.empty(); }
  bool isPaused() const { return paused_; }
  const std::vector<Voice>& voices() const { return voices_; }

  // Moves every voice on by dt seconds of wall time (the audio system calls it).
  void advance(float dt);

 protected:
  void attached() override;
  void detaching() override;
  void activeChanged(bool activeInHierarchy) override;

 private:
  AudioClip clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  bool paused_ = false;
  std::vector<Voice> voices_;  // the main clip, when playing, is voices_[0] with loops = loop_
  bool mainPlaying_ = false;
};

}  // namespace s3d
