// The software mixer behind the sound device. The engine keeps the sound
// as data: sources, their clips and voices, and where each voice has got
// to; the mixer only follows it. After each frame it renders the stretch
// of every playing voice that the frame moved over, scaled by the source's
// volume (which carries the game's volume setting), so that play, stop,
// pause, resume and loop sound exactly as the engine's sources say. It
// also plays the short click of every button the interface clicked.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace s3d {
class AudioSystem;
}

namespace frontend::audio {

enum class Sound;

// Every sound the program can play, made once at start-up: the named
// sounds at once, a clip the names do not cover from its own recipe the
// first time it plays.
class SoundBank {
 public:
  explicit SoundBank(int sampleRate);
  int sampleRate() const { return rate_; }
  const std::vector<float>& named(Sound sound) const;
  const std::vector<float>& samplesFor(const s3d::AudioClip& clip);

 private:
  int rate_;
  std::map<Sound, std::vector<float>> named_;
  std::map<std::string, std::vector<float>> fromRecipe_;
};

class Mixer {
 public:
  explicit Mixer(SoundBank& bank) : bank_(bank) {}

  // Replaces `out` with the mono mix of the last frame (`dt` seconds of
  // wall time, as the audio system advanced its sources by), kept inside
  // [-1, 1]. Call it once after every frame.
  void mixFrame(const s3d::AudioSystem& system, float dt, std::vector<float>& out);

 private:
  struct VoiceState {
    s3d::AudioClip clip;
    float position = 0;
    bool loops = false;
    float volumeScale = 1;
  };
  struct SourceState {
    std::vector<VoiceState> voices;
    float volume = 1;
  };

  // Adds the voice's stretch ending at `end` seconds into its clip, its
  // gain going from one value to the other over the frame.
  void render(std::vector<float>& out, const s3d::AudioClip& clip, float end, bool wrap, float gainFrom, float gainTo);

  // Starts a button click for each click the interface counted since the
  // last frame and mixes the clicks that are sounding, at the game's volume.
  void mixClicks(float dt, std::vector<float>& out);

  SoundBank& bank_;
  long long clicksSeen_ = -1;  // the interface's click count at the last frame
  std::vector<float> clicks_;  // how far into its sound each click has got
  double carry_ = 0;  // the part of a sample the last frames left over
  std::unordered_map<std::uint64_t, SourceState> last_;
};

// Keeps a mix under full scale: untouched below 0.8, bent smoothly above.
float limit(float sample);

}  // namespace frontend::audio
