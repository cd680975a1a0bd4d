// The game's sounds, made in code when the program starts: no sound files
// are shipped. Each named sound has its own recipe here; a clip the table
// does not know is made from the rough recipe the clip itself carries.
// Every sound is normalised to about the same short-term loudness and kept
// below full scale, so that nothing clips and no sound drowns the others.
#pragma once

#include "platform/audio/AudioClip.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace frontend::audio {

enum class Sound { Throw, Landing, Walk, Scratch, Closing, SnakeBite, Win, Button };

struct SoundName {
  Sound sound;
  const char* name;
};
// Every named sound, with the name the sound bank files it under.
inline constexpr SoundName kSounds[] = {
    {Sound::Throw, "throw"},     {Sound::Landing, "landing"},      {Sound::Walk, "walk"},
    {Sound::Scratch, "scratch"}, {Sound::Closing, "closing"},      {Sound::SnakeBite, "snakeBite"},
    {Sound::Win, "win"},         {Sound::Button, "button"},
};

// The loudness every sound is brought to (the loudest 10 ms, as RMS) and
// the peak none may pass.
inline constexpr float kTargetLoudness = 0.2f;
inline constexpr float kPeakLimit = 0.89f;  // about -1 dB below full scale

// Which named sound a clip is, from words in its name ("dieThrow" is the
// throw, "tokenSettle" the closing click); none for a name it cannot place.
std::optional<Sound> soundForClip(std::string_view clipName);

// Mono samples in [-1, 1] at the given rate.
std::vector<float> synthesise(Sound sound, int sampleRate);
// A clip's own recipe, for `length` seconds, at its recipe's volume.
std::vector<float> synthesise(const s3d::SoundRecipe& recipe, float length, int sampleRate);

// Measures used to keep the sounds even (and by the tests).
float peakOf(std::span<const float> samples);
// The RMS of the loudest 10 ms window.
float loudnessOf(std::span<const float> samples, int sampleRate);

}  // namespace frontend::audio
