// Moves every audio source on at the end of the frame, and keeps a record
// of what was started, stopped, paused and resumed. Headless runs and tests
// read the record; the desktop program mixes the voices to the device.
#pragma once

#include "engine/core/EngineSystem.h"
#include "platform/core/Object.h"

#include <string>
#include <vector>

namespace s3d {

class AudioSource;

struct AudioEvent {
  enum class Kind { Play, PlayOneShot, Stop, Pause, UnPause } kind;
  Handle source;
  std::string object;  // the source's object's name
  std::string clip;    // empty for stop/pause/unpause
  float volume = 1;    // source volume × one-shot scale
  long long frame = 0;
};

class AudioSystem final : public EngineSystem {
 public:
  static AudioSystem& instance();

  void add(AudioSource* source);
  void remove(AudioSource* source);
  const std::vector<AudioSource*>& sources() const { return sources_; }

  void record(AudioEvent event);
  const std::vector<AudioEvent>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  // How many times a clip was started (play or one-shot) on an object's sources.
  int timesStarted(const std::string& object, const std::string& clip) const;

  void endOfFrame(float unscaledDeltaTime) override;
  void reset() override;
  // Sources are data that advance on unscaled time; no script runs from them.
  bool idle() const override { return true; }
  void idleFrame(float /*deltaTime*/, float unscaledDeltaTime) override { endOfFrame(unscaledDeltaTime); }

 private:
  std::vector<AudioSource*> sources_;
  std::vector<AudioEvent> events_;
};

}  // namespace s3d
