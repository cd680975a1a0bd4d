// A sound clip: a name, a length, and the recipe from which the desktop
// program synthesises its samples (no sound files are shipped). Clips are
// small values; copies share nothing but their description.
#pragma once

#include <string>

namespace s3d {

// How a clip sounds. The front end turns the recipe into samples.
struct SoundRecipe {
  enum class Kind { Silence, Tone, Sweep, Noise, Chime, Knock } kind = Kind::Silence;
  float frequency = 440;     // Hz, the start for a sweep
  float endFrequency = 440;  // Hz, for a sweep
  float volume = 0.8f;       // 0..1
};

struct AudioClip {
  std::string name;
  float length = 0;  // seconds
  SoundRecipe recipe;

  bool empty() const { return name.empty(); }
  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.name == b.name; }
};

}  // namespace s3d
