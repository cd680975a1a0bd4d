/*
 * Steps the engine in whole frames of one fixed length until a count, a span of game time or a
 * condition ends the run.
 */
#include "engine/core/HeadlessRunner.h"

#include "engine/core/Engine.h"

namespace s3d {

void HeadlessRunner::frames(int n) {
  for (int i = 0; i < n; ++i) Engine::get().frame(frameTime_);
}

bool HeadlessRunner::seconds(double gameSeconds, std::int64_t maxFrames) {
  Engine& engine = Engine::get();
  // The small allowance keeps rounding in the summed time from costing an extra frame.
  const double end = engine.time() + gameSeconds - 1e-9;
  for (std::int64_t i = 0; i < maxFrames; ++i) {
    if (engine.time() >= end) return true;
    engine.frame(frameTime_);
  }
  return engine.time() >= end;
}

bool HeadlessRunner::until(const std::function<bool()>& condition, std::int64_t maxFrames) {
  if (condition()) return true;
  for (std::int64_t i = 0; i < maxFrames; ++i) {
    Engine::get().frame(frameTime_);
    if (condition()) return true;
  }
  return false;
}

}  // namespace s3d
