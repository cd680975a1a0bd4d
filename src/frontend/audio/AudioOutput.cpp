#include "frontend/audio/AudioOutput.h"

#include "engine/audio/AudioSystem.h"
#include "platform/log/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace frontend::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kDeviceChunk = 512;   // samples per device callback (about 12 ms)
constexpr float kLead = 0.03f;      // seconds queued before the device starts taking
constexpr float kMostQueued = 0.12f; // older samples are dropped beyond this lag

bool tryOpen(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kDeviceChunk, nullptr, 0) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open() {
  if (open_) return true;
#ifdef __linux__
  // With no sound card at all, ALSA's own library would print a screenful
  // of errors while SDL tries it: try only the sound servers then. A driver
  // named in SDL_AUDIODRIVER still wins over this.
  std::error_code ignored;
  if (!std::filesystem::exists("/dev/snd", ignored)) SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire");
#endif
  std::string error;
  bool opened = tryOpen(error);
  std::string note;
  if (!opened) {
    // No sound card (or no server): SDL's dummy driver keeps the timing of
    // a device without making a sound.
    note = error;
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    opened = tryOpen(error);
    if (!opened) {
      s3d::log::warn("sound: no sound device ({}; the silent driver failed too: {}); playing silently", note, error);
      return false;
    }
  }
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  rate_ = frequency > 0 ? frequency : kRate;
  channels_ = std::max(1, channels);
  bank_ = std::make_unique<SoundBank>(rate_);
  mixer_ = std::make_unique<Mixer>(*bank_);
  {
    std::lock_guard guard(lock_);
    ring_.assign(static_cast<std::size_t>(kMostQueued * static_cast<float>(rate_)) + 1, 0.0f);
    head_ = size_ = 0;
    primed_ = false;
  }
  open_ = true;
  Mix_HookMusic(&AudioOutput::feed, this);
  if (!note.empty()) {
    s3d::log::warn("sound: no sound device ({}); playing silently", note);
  } else if (std::strcmp(driver(), "dummy") == 0) {
    s3d::log::info("sound: the silent audio driver is in use; nothing will be heard");
  }
  return true;
}

void AudioOutput::close() {
  if (!open_) return;
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  mixer_.reset();
  bank_.reset();
}

const char* AudioOutput::driver() const {
  if (!open_) return "";
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

std::size_t AudioOutput::queued() const {
  std::lock_guard guard(lock_);
  return size_;
}

void AudioOutput::frame(float unscaledDeltaTime) {
  if (!open_) return;
  mixer_->mixFrame(s3d::AudioSystem::instance(), unscaledDeltaTime, chunk_);
  std::lock_guard guard(lock_);
  const std::size_t capacity = ring_.size();
  for (float x : chunk_) {
    // Frames running ahead of the device (a replay at a fixed frame time)
    // drop the oldest sound rather than lag ever further behind.
    if (size_ == capacity) {
      head_ = (head_ + 1) % capacity;
      --size_;
    }
    ring_[(head_ + size_) % capacity] = x;
    ++size_;
  }
}

void AudioOutput::feed(void* self, unsigned char* stream, int bytes) { static_cast<AudioOutput*>(self)->pull(stream, bytes); }

void AudioOutput::pull(unsigned char* stream, int bytes) {
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / sizeof(std::int16_t) / static_cast<std::size_t>(channels_);
  std::memset(stream, 0, static_cast<std::size_t>(bytes));
  std::lock_guard guard(lock_);
  // After running dry, wait for a little lead so that the next frames'
  // sound plays on without gaps.
  if (!primed_ && size_ >= static_cast<std::size_t>(kLead * static_cast<float>(rate_))) primed_ = true;
  if (!primed_) return;
  const std::size_t capacity = ring_.size();
  for (std::size_t f = 0; f < frames; ++f) {
    if (size_ == 0) {
      primed_ = false;
      break;
    }
    const float x = std::clamp(ring_[head_], -1.0f, 1.0f);
    head_ = (head_ + 1) % capacity;
    --size_;
    const auto sample = static_cast<std::int16_t>(x * 32767.0f);
    for (int c = 0; c < channels_; ++c) out[f * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)] = sample;
  }
}

}  // namespace frontend::audio
