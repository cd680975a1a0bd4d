#include "platform/audio/MasterGain.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace s3d::audio {
namespace {

// Read by the mixer on the audio device's thread.
std::atomic<float> gain{1.0f};

}  // namespace

void setMasterGain(float value) {
  if (std::isfinite(value)) gain.store(std::clamp(value, 0.0f, 1.0f));
}

float masterGain() { return gain.load(); }

}  // namespace s3d::audio
