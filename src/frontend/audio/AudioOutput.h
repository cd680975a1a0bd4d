// The sound device: SDL_mixer opened once, fed each frame with the mix of
// the engine's audio sources. With no usable device the program carries on
// in silence after one log line.
#pragma once

#include "frontend/audio/Mixer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace frontend::audio {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the device (falling back to SDL's silent "dummy" driver) and
  // makes every sound. False, after one log line, when there is no sound
  // at all; the program then runs silently and frame() does nothing.
  bool open();
  void close();
  bool isOpen() const { return open_; }
  // The driver in use ("alsa", "pulseaudio", "dummy", ...), empty when closed.
  const char* driver() const;
  int sampleRate() const { return rate_; }

  // After each engine frame: mixes what the sources played in it and
  // queues it for the device.
  void frame(float unscaledDeltaTime);

  // How many samples wait for the device (for tests).
  std::size_t queued() const;

 private:
  static void feed(void* self, unsigned char* stream, int bytes);
  void pull(unsigned char* stream, int bytes);

  bool open_ = false;
  int rate_ = 0;
  int channels_ = 0;
  std::unique_ptr<SoundBank> bank_;
  std::unique_ptr<Mixer> mixer_;
  std::vector<float> chunk_;

  // Mono samples from the frames to the device's thread.
  mutable std::mutex lock_;
  std::vector<float> ring_;
  std::size_t head_ = 0, size_ = 0;
  bool primed_ = false;
};

}  // namespace frontend::audio
