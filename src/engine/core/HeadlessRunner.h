// Runs the engine without a window at a fixed frame time, as fast as the
// processor allows: a number of frames, a span of game time, or until a
// condition holds (with a frame limit so that nothing runs for ever).
#pragma once

#include <cstdint>
#include <functional>

namespace s3d {

class HeadlessRunner {
 public:
  static constexpr float kDefaultFrameTime = 1.0f / 60.0f;

  explicit HeadlessRunner(float frameTime = kDefaultFrameTime) : frameTime_(frameTime) {}

  float frameTime() const { return frameTime_; }
  void setFrameTime(float seconds) { frameTime_ = seconds; }

  // Runs exactly n frames.
  void frames(int n);
  // Runs until game time has advanced by `gameSeconds` (scaled). While the
  // time scale is 0 game time stands still, so maxFrames bounds the run.
  // Answers whether the span was covered.
  bool seconds(double gameSeconds, std::int64_t maxFrames = 10'000'000);
  // Runs frames until the condition holds after a frame (checked first
  // before any frame); answers whether it held within maxFrames.
  bool until(const std::function<bool()>& condition, std::int64_t maxFrames);

 private:
  float frameTime_;
};

}  // namespace s3d
