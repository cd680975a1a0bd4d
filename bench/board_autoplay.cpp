// Headless speed of the board scene: whole games against the computer with
// simulated taps, as the autoplay plays them, on one core.
//   wall time per iteration       = wall time of one whole game
//   game_s_per_wall_s             = game seconds simulated per wall second
// BM_WholeGameAgainstItsPhysics/1/x plays them with idle frames (the
// autoplay's default), /0/x with every frame in full, and sets beside each
// game's time the wall time its physics steps took in the same run:
//   game_s and physics_s (wall seconds a game), game_per_physics (the
//   game's time over its physics'), idle_frame_share (of the frames run),
//   allocs_per_frame (heap allocations of the whole run over its frames)
// and, in /1/1, bullet_s and game_per_bullet: the same against Bullet's own
// step alone, the least any step of that world costs (physics_s adds the
// engine's side of each step: transforms into the world and poses back,
// the followers' boxes, the contacts collected and dispatched to the
// scripts; and in /1/1 two more clock reads a step, so its other figures
// read a little lower than /1/0's)
// and the cost of one frame of the board while nothing moves and while a
// token walks.
#include "app/Autoplay.h"
#include "board/PlayerMovement.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "scenes/SceneTable.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

// Every heap allocation of this program, so that a run can say how many a
// frame makes.
std::atomic<std::uint64_t> gAllocations{0};

}  // namespace

// The pair below is malloc and free on purpose; g++ cannot see that the new
// above is what hands out these pointers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_WholeGame(benchmark::State& state) {
  s3d::log::setThreshold(s3d::log::Level::Error);
  scenes::registerAll();
  double gameSeconds = 0;
  double throws = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    autoplay::Options options;
    options.seed = seed++;
    const autoplay::Report report = autoplay::run(options);
    if (report.stalled != 0) state.SkipWithError("a game stalled");
    gameSeconds += report.gameSeconds;
    throws += report.throws;
  }
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_s_per_game"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
  state.counters["throws_per_game"] = benchmark::Counter(throws, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WholeGameAgainstItsPhysics(benchmark::State& state) {
  s3d::log::setThreshold(s3d::log::Level::Error);
  scenes::registerAll();
  s3d::PhysicsWorld& physics = s3d::PhysicsWorld::instance();
  const bool bulletToo = state.range(1) != 0;
  physics.setTimingSteps(true, bulletToo);
  const double physicsBefore = physics.stepSeconds();
  const double bulletBefore = physics.bulletStepSeconds();
  double gameSeconds = 0;  // wall
  double frames = 0;
  double idleFrames = 0;
  const std::uint64_t allocationsBefore = gAllocations.load(std::memory_order_relaxed);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    autoplay::Options options;
    options.seed = seed++;
    options.fastForward = state.range(0) != 0;
    const auto began = std::chrono::steady_clock::now();
    const autoplay::Report report = autoplay::run(options);
    gameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (report.stalled != 0) state.SkipWithError("a game stalled");
    frames += static_cast<double>(report.frames);
    idleFrames += static_cast<double>(report.idleFrames);
  }
  const double physicsSeconds = physics.stepSeconds() - physicsBefore;
  const double bulletSeconds = physics.bulletStepSeconds() - bulletBefore;
  physics.setTimingSteps(false);
  const double games = static_cast<double>(state.iterations());
  state.counters["game_s"] = games > 0 ? gameSeconds / games : 0;
  state.counters["physics_s"] = games > 0 ? physicsSeconds / games : 0;
  state.counters["game_per_physics"] = physicsSeconds > 0 ? gameSeconds / physicsSeconds : 0;
  if (bulletToo) {
    state.counters["bullet_s"] = games > 0 ? bulletSeconds / games : 0;
    state.counters["game_per_bullet"] = bulletSeconds > 0 ? gameSeconds / bulletSeconds : 0;
  }
  state.counters["idle_frame_share"] = frames > 0 ? idleFrames / frames : 0;
  const double allocations = static_cast<double>(gAllocations.load(std::memory_order_relaxed) - allocationsBefore);
  state.counters["allocs_per_frame"] = frames > 0 ? allocations / frames : 0;
}
BENCHMARK(BM_WholeGameAgainstItsPhysics)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

void loadBoard() {
  s3d::log::setThreshold(s3d::log::Level::Error);
  s3d::Engine::get().reset();
  scenes::registerAll();
  s3d::SceneManager::loadScene("boardGame");
  s3d::HeadlessRunner run;
  run.frames(300);  // the die has fallen and gone to sleep
}

void BM_BoardFrameAtRest(benchmark::State& state) {
  loadBoard();
  s3d::HeadlessRunner run;
  for (auto _ : state) run.frames(1);
}
BENCHMARK(BM_BoardFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_BoardFrameWhileATokenWalks(benchmark::State& state) {
  loadBoard();
  s3d::HeadlessRunner run;
  auto* token = s3d::GameObject::find("Spider")->getComponent<PlayerMovement>();
  for (auto _ : state) {
    state.PauseTiming();
    token->debugXYMove(0, 1, 0, 6);
    token->moveMySteps(6);
    state.ResumeTiming();
    run.frames(60 * 7);  // the wait and six boxes of walk
    state.PauseTiming();
    run.frames(60 * 3);  // the rest and the hand-back
    state.ResumeTiming();
  }
  // Seconds per frame (printed with an SI prefix: 4u is 4 microseconds).
  state.counters["s_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 60 * 7,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoardFrameWhileATokenWalks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
