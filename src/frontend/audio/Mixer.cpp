#include "frontend/audio/Mixer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"
#include "frontend/audio/Synth.h"
#include "platform/audio/MasterGain.h"
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace frontend::audio {
namespace {

constexpr float kTolerance = 0.002f;  // seconds of slack when matching a voice to last frame's
constexpr float kEndFade = 0.005f;    // a sound cut by its clip's end fades over this
constexpr float kLongestFrame = 1.0f;  // seconds

std::uint64_t keyOf(s3d::Handle h) { return (static_cast<std::uint64_t>(h.index) << 32) | h.generation; }

// Where a voice last seen at `position` should be after `dt` more seconds.
float expected(float position, float dt, float length, bool loops) {
  float p = position + dt;
  if (loops && length > 0) p = std::fmod(p, length);
  return p;
}

bool near(float a, float b, float length, bool loops) {
  float d = std::abs(a - b);
  if (loops && length > 0) d = std::min(d, std::abs(length - d));
  return d <= kTolerance;
}

}  // namespace

SoundBank::SoundBank(int sampleRate) : rate_(std::max(1000, sampleRate)) {
  for (const SoundName& s : kSounds) named_[s.sound] = synthesise(s.sound, rate_);
}

const std::vector<float>& SoundBank::named(Sound sound) const { return named_.at(sound); }

const std::vector<float>& SoundBank::samplesFor(const s3d::AudioClip& clip) {
  if (std::optional<Sound> sound = soundForClip(clip.name)) return named_.at(*sound);
  auto it = fromRecipe_.find(clip.name);
  if (it == fromRecipe_.end()) it = fromRecipe_.emplace(clip.name, synthesise(clip.recipe, clip.length, rate_)).first;
  return it->second;
}

float limit(float sample) {
  constexpr float kKnee = 0.8f;
  const float a = std::abs(sample);
  if (!(a > kKnee)) return std::isnan(sample) ? 0.0f : sample;
  const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
  return std::copysign(std::min(bent, 1.0f), sample);
}

void Mixer::render(std::vector<float>& out, const s3d::AudioClip& clip, float end, bool wrap, float gainFrom,
                   float gainTo) {
  if ((gainFrom <= 0 && gainTo <= 0) || clip.length <= 0) return;
  const std::vector<float>& samples = bank_.samplesFor(clip);
  const double rate = bank_.sampleRate();
  const double length = clip.length;
  const std::size_t n = out.size();
  const bool cut = static_cast<double>(samples.size()) / rate > length - kEndFade;
  for (std::size_t j = 0; j < n; ++j) {
    // Output sample j is heard at this point of the voice.
    double t = end - static_cast<double>(n - j) / rate;
    if (t < 0) {
      if (!wrap) continue;
      t += length;
      if (t < 0) continue;
    }
    if (t >= length) continue;
    const auto i = static_cast<std::size_t>(t * rate);
    if (i >= samples.size()) continue;
    const float fade = cut ? static_cast<float>(std::clamp((length - t) / kEndFade, 0.0, 1.0)) : 1.0f;
    const float gain = gainFrom + (gainTo - gainFrom) * static_cast<float>(j + 1) / static_cast<float>(n);
    out[j] += samples[i] * gain * fade;
  }
}

void Mixer::mixFrame(const s3d::AudioSystem& system, float dt, std::vector<float>& out) {
  // A frame's time as the engine took it; a stall longer than a second
  // (or a time that is no time) mixes at most a second.
  if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
  dt = std::min(dt, kLongestFrame);
  carry_ += static_cast<double>(dt) * bank_.sampleRate();
  const auto n = static_cast<std::size_t>(carry_);
  carry_ -= static_cast<double>(n);
  out.assign(n, 0.0f);

  // Sources stopped in this frame (or just before it) lose their voices on
  // purpose: what ended with them has no tail to finish.
  const std::int64_t frame = s3d::Engine::get().frameCount();
  std::set<std::uint64_t> stopped;
  const auto& events = system.events();
  for (auto it = events.rbegin(); it != events.rend() && it->frame >= frame - 1; ++it) {
    if (it->kind == s3d::AudioEvent::Kind::Stop) stopped.insert(keyOf(it->source));
  }

  std::unordered_map<std::uint64_t, SourceState> now;
  for (const s3d::AudioSource* source : system.sources()) {
    if (!source) continue;
    const std::uint64_t key = keyOf(source->handle());
    SourceState& state = now[key];
    state.volume = source->volume();
    for (const s3d::AudioSource::Voice& v : source->voices()) state.voices.push_back({v.clip, v.position, v.loops, v.volumeScale});
    if (source->isPaused() || n == 0) continue;

    // Which of this frame's voices are last frame's voices moved on by dt
    // (they may wrap round a loop), and which of last frame's voices ended
    // during it (their last stretch is still to be heard).
    std::vector<bool> continuing(state.voices.size(), false);
    std::vector<const VoiceState*> ended;
    float volumeBefore = state.volume;
    if (auto before = last_.find(key); before != last_.end()) {
      std::vector<const VoiceState*> survivors;
      for (const VoiceState& v : before->second.voices) {
        const bool ends = !(v.loops && v.clip.length > 0) && v.position + dt >= v.clip.length;
        (ends ? ended : survivors).push_back(&v);
      }
      // A fresh play of the main clip goes in front of the others.
      bool matched = false;
      for (std::size_t offset = 0; offset < 2 && !matched; ++offset) {
        if (survivors.size() + offset > state.voices.size()) break;
        matched = true;
        for (std::size_t i = 0; i < survivors.size() && matched; ++i) {
          const VoiceState& was = *survivors[i];
          const VoiceState& is = state.voices[i + offset];
          matched = is.clip.name == was.clip.name &&
                    near(is.position, expected(was.position, dt, was.clip.length, was.loops), was.clip.length, was.loops);
        }
        if (matched) {
          for (std::size_t i = 0; i < survivors.size(); ++i) continuing[i + offset] = true;
        }
      }
      volumeBefore = before->second.volume;
      if (!matched || stopped.contains(key)) ended.clear();
      for (const VoiceState* v : ended) {
        render(out, v->clip, v->position + dt, false, volumeBefore * v->volumeScale, volumeBefore * v->volumeScale);
      }
    }
    // A change of volume glides over the frame rather than stepping with a
    // click; a voice that starts now starts at the new volume.
    for (std::size_t i = 0; i < state.voices.size(); ++i) {
      const VoiceState& v = state.voices[i];
      const float to = state.volume * v.volumeScale;
      const float from = continuing[i] ? volumeBefore * v.volumeScale : to;
      render(out, v.clip, v.position, continuing[i] && v.loops, from, to);
    }
  }
  last_ = std::move(now);
  mixClicks(dt, out);
  for (float& x : out) x = limit(x);
}

void Mixer::mixClicks(float dt, std::vector<float>& out) {
  const long long count = s3d::UiSystem::instance().buttonClicks();
  // Clicks made before the first frame mixed are long over.
  if (clicksSeen_ < 0 || count < clicksSeen_) clicksSeen_ = count;
  // A burst of clicks in one frame would only pile up on the same samples.
  constexpr std::size_t kMostAtOnce = 4;
  for (; clicksSeen_ < count; ++clicksSeen_) {
    if (clicks_.size() < kMostAtOnce) clicks_.push_back(0);
  }
  const std::vector<float>& samples = bank_.named(Sound::Button);
  const s3d::AudioClip clip{"button", static_cast<float>(samples.size()) / static_cast<float>(bank_.sampleRate()), {}};
  const float volume = s3d::audio::masterGain();
  for (float& position : clicks_) {
    position += dt;
    render(out, clip, position, false, volume, volume);
  }
  std::erase_if(clicks_, [&](float position) { return position >= clip.length; });
}

}  // namespace frontend::audio
