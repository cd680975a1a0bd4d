// One engine frame with many objects, each with a script whose update runs
// and a routine waiting on game time: the per-object cost of the frame.
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"

#include <benchmark/benchmark.h>

namespace {

using namespace s3d;

class Busy : public Script {
 public:
  using Script::Script;
  void start() override { startRoutine(waitForever()); }
  void update() override { transform().setPosition(transform().position() + Vec3(0, Time::deltaTime(), 0)); }
  Routine waitForever() {
    for (;;) co_await WaitForSeconds{3600};
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Engine& engine = Engine::get();
  engine.reset();
  const auto objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) createObject("object").addComponent<Busy>();
  engine.frame(1.0f / 60);  // starts every script and its routine
  for (auto _ : state) engine.frame(1.0f / 60);
  // Seconds per object and frame, shown in nanoseconds.
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine.reset();
}
BENCHMARK(BM_EngineFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A stalled frame (two seconds) with the same objects: the clock clamps it,
// so it costs at most the capped number of fixed steps, never more.
void BM_EngineStalledFrame(benchmark::State& state) {
  Engine& engine = Engine::get();
  engine.reset();
  const auto objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) createObject("object").addComponent<Busy>();
  engine.frame(1.0f / 60);
  for (auto _ : state) engine.frame(2.0f);
  state.counters["fixed_steps"] = engine.fixedStepsThisFrame();
  engine.reset();
}
BENCHMARK(BM_EngineStalledFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
