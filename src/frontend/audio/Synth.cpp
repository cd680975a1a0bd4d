/*
 * Computes mono sounds from sines, filtered noise and envelopes, with no recorded samples. A clip
 * name is first matched to a built-in sound; one synthesise overload builds those, the other
 * follows a clip's recipe. Each generator writes raw samples at its own level, and finish then
 * evens out loudness, so the levels inside a generator matter only relative to each other. Noise
 * and filter state live inside a single call, so the same arguments give the same samples again.
 */
#include "frontend/audio/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace frontend::audio {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A fixed-seed noise source, so that a sound is the same at every start.
class Noise {
 public:
  // Shifts and exclusive-ors can never leave a zero state, so a zero seed becomes 1.
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dividing by 2 to the 31st maps the 32-bit state onto 0 to 2, and the subtraction centres it
    // on zero.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// A two-pole band-pass filter whose centre may move sample by sample.
class BandPass {
 public:
  float process(float x, float centre, float q, int rate) {
    // Callers may ask for centres beyond what the rate can carry, such as three times a recipe's
    // frequency. At 44100 the ceiling is 19845 Hz, which keeps w below pi and alpha positive, so
    // the filter stays stable.
    centre = std::clamp(centre, 20.0f, 0.45f * static_cast<float>(rate));
    const float w = kTwoPi * centre / static_cast<float>(rate);
    const float alpha = std::sin(w) / (2 * q);
    const float a0 = 1 + alpha;
    // The coefficient for the previous input is zero, hence no x1_ term below. At the centre
    // frequency the gain is 1, whatever q is.
    const float b0 = alpha / a0, b2 = -alpha / a0;
    const float a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    const float y = b0 * x + b2 * x2_ - a1 * y1_ - a2 * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Negative times become zero first, since converting a negative float to an unsigned size is
// undefined. Fractions are cut off: 0.002 s at 44100 gives 88 samples.
std::size_t count(float seconds, int rate) {
  return static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate));
}

// Rises over `attack` seconds from zero, then decays with time constant `tau`.
float strike(float t, float attack, float tau) {
  // Lets rattle ask for a burst that has not begun yet. With attack 0.001 and tau 0.008, the level
  // is 1 at 0.001 s and about 0.37 at 0.009 s.
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// Brings a sound to the common loudness under the peak limit, and fades its
// very ends so that it starts and stops without a click.
void finish(std::vector<float>& s, int rate, float volume = 1) {
  // Half the length caps the fade for very short sounds. Only the tail gets a ramp; the generators
  // already rise from zero, so the start needs just its first sample cleared.
  const std::size_t edge = std::min(s.size() / 2, count(0.002f, rate));
  for (std::size_t i = 0; i < edge; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(edge);
    s[s.size() - 1 - i] *= g;
  }
  if (!s.empty()) s.front() = 0;
  const float loudness = loudnessOf(s, rate);
  // An empty or silent sound has no loudness to divide by and stays as it is.
  if (loudness <= 0) return;
  float gain = kTargetLoudness / loudness;
  const float peak = peakOf(s);
  // The peak limit wins over the target, so a spiky sound ends up quieter than the common
  // loudness. Volume comes after this and is held to at most 1, so it can only turn the result
  // down.
  if (peak * gain > kPeakLimit) gain = kPeakLimit / peak;
  gain *= std::clamp(volume, 0.0f, 1.0f);
  for (float& x : s) x *= gain;
}

std::vector<float> rattle(int rate) {
  // A few short bursts of band-limited noise, unevenly spaced and loud.
  const float starts[] = {0.0f, 0.05f, 0.115f, 0.16f, 0.235f};
  const float levels[] = {1.0f, 0.7f, 0.85f, 0.55f, 0.4f};
  const float centres[] = {1800, 2400, 1500, 2100, 1700};
  std::vector<float> s(count(0.3f, rate));
  Noise noise(0x5eed01);
  // One filter per burst, because each keeps its own history and centre while earlier bursts still
  // ring.
  BandPass filters[5];
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float n = noise.next();
    for (int b = 0; b < 5; ++b) {
      const float e = strike(t - starts[b], 0.001f, 0.008f);
      s[i] += levels[b] * filters[b].process(n * e, centres[b], 1.5f, rate);
    }
  }
  return s;
}

std::vector<float> thud(int rate) {
  // A low sine that sags in pitch and dies fast, with a dull knock on top.
  std::vector<float> s(count(0.15f, rate));
  Noise noise(0x5eed02);
  BandPass knock;
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float f = 90 + 60 * std::exp(-t / 0.03f);
    // The pitch moves from 150 Hz towards 90, so phase is summed step by step. Multiplying the
    // changing frequency by t would give the wrong pitch.
    phase += kTwoPi * f / static_cast<float>(rate);
    s[i] = std::sin(phase) * strike(t, 0.002f, 0.03f) +
           0.5f * knock.process(noise.next() * strike(t, 0.0005f, 0.006f), 400, 1.0f, rate);
  }
  return s;
}

std::vector<float> tick(int rate, float frequency, float length, std::uint32_t seed) {
  // A short bright ring with a grain of noise at its start.
  std::vector<float> s(count(length, rate));
  Noise noise(seed);
  BandPass grain;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    // The pitch is constant here, so it can be taken straight from t. The grain sits an octave
    // above the ring: 3800 Hz for the 1900 Hz walk.
    s[i] = std::sin(kTwoPi * frequency * t) * strike(t, 0.0005f, 0.004f) +
           0.6f * grain.process(noise.next() * strike(t, 0.0003f, 0.002f), frequency * 2, 2.0f, rate);
  }
  return s;
}

std::vector<float> scrape(int rate) {
  // Noise through a moving band, roughened by a fast flutter.
  std::vector<float> s(count(0.22f, rate));
  Noise noise(0x5eed04);
  BandPass band;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    // Full level from 0.02 s to 0.16 s, then a straight fall: at 0.19 s it is half.
    const float envelope = std::min(1.0f, t / 0.02f) * std::min(1.0f, (0.22f - t) / 0.06f);
    const float flutter = 0.65f + 0.35f * std::sin(kTwoPi * 31 * t);
    // The centre swings between 1700 and 3500 Hz, while the flutter moves the level between 0.3
    // and 1.
    s[i] = band.process(noise.next(), 2600 + 900 * std::sin(kTwoPi * 4 * t), 2.5f, rate) * envelope * flutter;
  }
  return s;
}

std::vector<float> hiss(int rate) {
  // A hiss whose colour falls, over a quiet tone gliding down with it.
  const float length = 0.6f;
  std::vector<float> s(count(length, rate));
  Noise noise(0x5eed05);
  BandPass band;
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float k = t / length;
    // k stays below 1 within the buffer; a negative base with the power 1.5 would give NaN.
    const float envelope = std::min(1.0f, t / 0.03f) * std::pow(1 - k, 1.5f);
    // Falls by equal ratios in equal times, as pitch is heard: halfway it is about 2345 Hz, not
    // the midpoint 3250. The tone below glides the same way.
    const float centre = 5500 * std::pow(1000.0f / 5500.0f, k);
    const float f = 900 * std::pow(200.0f / 900.0f, k);
    phase += kTwoPi * f / static_cast<float>(rate);
    s[i] = (band.process(noise.next(), centre, 1.2f, rate) + 0.25f * std::sin(phase)) * envelope;
  }
  return s;
}

std::vector<float> arpeggio(int rate) {
  // C-E-G-C rising, each note a bell-like tone that rings under the next.
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  const float step = 0.11f;
  // The last note starts at 0.33 s and has 0.4 s left to ring, hence its longer decay below.
  std::vector<float> s(count(step * 3 + 0.4f, rate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    for (int n = 0; n < 4; ++n) {
      const float local = t - step * static_cast<float>(n);
      if (local < 0) continue;
      const float e = strike(local, 0.004f, n == 3 ? 0.14f : 0.09f);
      const float f = notes[n];
      s[i] += e * (std::sin(kTwoPi * f * local) + 0.3f * std::sin(kTwoPi * 2 * f * local) +
                   0.1f * std::sin(kTwoPi * 3 * f * local));
    }
  }
  return s;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Looks for each word anywhere in the lower-cased name, and the first table entry found wins:
// "StepThud" is a landing because "thud" stands before "step". With no match, SoundBank turns to
// the clip's recipe.
std::optional<Sound> soundForClip(std::string_view clipName) {
  struct Word {
    const char* word;
    Sound sound;
  };
  // The more particular words first: "snakeBite" is no landing.
  static constexpr Word kWords[] = {
      {"snake", Sound::SnakeBite}, {"bite", Sound::SnakeBite}, {"hiss", Sound::SnakeBite},
      {"throw", Sound::Throw},     {"rattle", Sound::Throw},   {"land", Sound::Landing},
      {"thud", Sound::Landing},    {"walk", Sound::Walk},      {"step", Sound::Walk},
      {"scratch", Sound::Scratch}, {"scrape", Sound::Scratch}, {"settle", Sound::Closing},
      {"clos", Sound::Closing},    {"win", Sound::Win},        {"victory", Sound::Win},
      {"button", Sound::Button},   {"click", Sound::Button},
  };
  const std::string name = lower(clipName);
  for (const Word& w : kWords) {
    if (name.find(w.word) != std::string::npos) return w.sound;
  }
  return std::nullopt;
}

std::vector<float> synthesise(Sound sound, int sampleRate) {
  std::vector<float> s;
  switch (sound) {
    case Sound::Throw: s = rattle(sampleRate); break;
    case Sound::Landing: s = thud(sampleRate); break;
    case Sound::Walk: s = tick(sampleRate, 1900, 0.04f, 0x5eed03); break;
    case Sound::Scratch: s = scrape(sampleRate); break;
    case Sound::Closing: s = tick(sampleRate, 1200, 0.03f, 0x5eed06); break;
    case Sound::SnakeBite: s = hiss(sampleRate); break;
    case Sound::Win: s = arpeggio(sampleRate); break;
    case Sound::Button: s = tick(sampleRate, 2400, 0.025f, 0x5eed07); break;
  }
  finish(s, sampleRate);
  return s;
}

std::vector<float> synthesise(const s3d::SoundRecipe& recipe, float length, int sampleRate) {
  using Kind = s3d::SoundRecipe::Kind;
  // At most ten seconds are made, while k below still runs over the full length: a sweep of 20 s
  // stops halfway through its glide. A negative length gives no samples.
  std::vector<float> s(count(std::min(length, 10.0f), sampleRate));
  if (recipe.kind == Kind::Silence) return s;
  Noise noise(0x5eed10);
  BandPass band;
  float phase = 0;
  const float total = std::max(length, 1e-3f);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
    const float k = t / total;
    float f = recipe.frequency;
    float x = 0;
    switch (recipe.kind) {
      case Kind::Silence: break;
      case Kind::Tone: x = std::sin(kTwoPi * f * t) * std::min(1.0f, t / 0.005f); break;
      case Kind::Sweep:
        // The floors of 1 Hz keep the ratio positive and the division defined. From 400 to 1600
        // Hz, the halfway pitch is 800.
        f = std::max(1.0f, recipe.frequency) * std::pow(std::max(1.0f, recipe.endFrequency) / std::max(1.0f, recipe.frequency), k);
        x = std::sin(phase) * std::min(1.0f, t / 0.005f);
        break;
      case Kind::Noise: x = band.process(noise.next(), f, 1.5f, sampleRate) * std::min(1.0f, t / 0.005f); break;
      case Kind::Chime:
        // The overtone at 2.76 times the pitch is not a whole multiple, which sounds like metal.
        // The decay scales with the clip, leaving about 2% at its end.
        x = (std::sin(kTwoPi * f * t) + 0.3f * std::sin(kTwoPi * 2.76f * f * t)) * strike(t, 0.003f, total / 4);
        break;
      case Kind::Knock:
        x = std::sin(kTwoPi * f * t) * strike(t, 0.001f, 0.02f) +
            0.4f * band.process(noise.next() * strike(t, 0.0005f, 0.004f), f * 3, 1.0f, sampleRate);
        break;
    }
    // Advanced after the sample is taken, so a sweep starts at phase zero; the other kinds do not
    // read it.
    phase += kTwoPi * f / static_cast<float>(sampleRate);
    s[i] = x;
  }
  finish(s, sampleRate, recipe.volume);
  return s;
}

float peakOf(std::span<const float> samples) {
  float peak = 0;
  for (float x : samples) peak = std::max(peak, std::abs(x));
  return peak;
}

// The root mean square of the loudest 10 ms, so silence around a short knock does not lower its
// reading. Windows overlap by half, so a burst across one boundary is caught by the next.
float loudnessOf(std::span<const float> samples, int sampleRate) {
  const std::size_t window = std::max<std::size_t>(1, count(0.01f, sampleRate));
  // A hop of zero would never advance the loop.
  const std::size_t hop = std::max<std::size_t>(1, window / 2);
  double best = 0;
  for (std::size_t start = 0; start < samples.size(); start += hop) {
    const std::size_t end = std::min(samples.size(), start + window);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    // Dividing by the full window even when the last one is short keeps a few stray end samples
    // from counting as loud.
    best = std::max(best, sum / static_cast<double>(window));
    if (end == samples.size()) break;
  }
  return static_cast<float>(std::sqrt(best));
}

}  // namespace frontend::audio
