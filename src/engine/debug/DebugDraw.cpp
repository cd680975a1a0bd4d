#include "platform/debug/DebugDraw.h"

#include "engine/core/Engine.h"
#include "engine/debug/DebugDrawState.h"

#include <algorithm>

namespace s3d {
namespace {

struct TimedLine {
  DebugLine line;
  double expires;  // unscaled time; lines drawn for one frame expire at once
};

std::vector<TimedLine>& store() {
  static auto* lines = new std::vector<TimedLine>();
  return *lines;
}

bool& keeping() {
  static bool on = true;
  return on;
}

}  // namespace

void Debug::drawLine(Vec3 from, Vec3 to, Color color, float durationSeconds) {
  if (!keeping()) return;
  const double now = Engine::get().unscaledTime();
  store().push_back({{from, to, color}, durationSeconds > 0 ? now + durationSeconds : now});
}

bool Debug::drawing() { return keeping(); }

void Debug::drawRay(Vec3 start, Vec3 direction, Color color, float durationSeconds) {
  drawLine(start, start + direction, color, durationSeconds);
}

namespace debugdraw {

namespace {

class DebugDrawSystem final : public EngineSystem {
 public:
  void frameStart() override {
    const double now = Engine::get().unscaledTime();
    // A one-frame line was stamped with the previous frame's time.
    std::erase_if(store(), [&](const TimedLine& l) { return l.expires < now; });
  }
  void reset() override { store().clear(); }
  // Lines are only ever looked at in the development view.
  bool idle() const override { return true; }
  void idleFrame(float, float) override { frameStart(); }
};

}  // namespace

EngineSystem& system() {
  static auto* made = new DebugDrawSystem();
  return *made;
}

void setKept(bool kept) {
  keeping() = kept;
  if (!kept) store().clear();
}

bool kept() { return keeping(); }

std::vector<DebugLine> lines() {
  std::vector<DebugLine> out;
  out.reserve(store().size());
  for (const TimedLine& l : store()) out.push_back(l.line);
  return out;
}

}  // namespace debugdraw
}  // namespace s3d
