// The one clock: long frames, the largest frame time, the cap on fixed
// steps, time scales 0 and 0.1, and waits and scheduled calls begun in every
// phase of the frame measured on the same clock.
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace s3d {
namespace {

using testing::EngineTest;

class ClockTest : public EngineTest {};

constexpr double kStep = Engine::kFixedStep;
constexpr double kFrame = 1.0 / 60.0;

// Counts fixed steps and remembers the game time of the last one.
class Stepper : public Script {
 public:
  using Script::Script;
  void fixedUpdate() override {
    ++steps;
    lastStepTime = Time::time();
  }
  int steps = 0;
  double lastStepTime = 0;
};

struct LongFrame {
  const char* name;
  float frameTime;
  float timeScale;
  float maximumDeltaTime;  // 0: the default
  int steps;               // fixed steps the frame runs
  double advance;          // game time the frame adds
};

class ClockLongFrames : public EngineTest, public ::testing::WithParamInterface<LongFrame> {};

TEST_P(ClockLongFrames, AdvanceGameTimeByWhatTheFixedStepsCover) {
  const LongFrame& c = GetParam();
  Stepper& stepper = createObject("stepper").addComponent<Stepper>();
  run.frames(1);  // starts the script; one 1/60 s frame
  const int stepsBefore = stepper.steps;
  const double before = Time::time();
  Time::setTimeScale(c.timeScale);
  if (c.maximumDeltaTime > 0) Time::setMaximumDeltaTime(c.maximumDeltaTime);
  Engine::get().frame(c.frameTime);
  EXPECT_EQ(stepper.steps - stepsBefore, c.steps);
  EXPECT_EQ(Engine::get().fixedStepsThisFrame(), c.steps);
  EXPECT_NEAR(Time::time() - before, c.advance, 1e-5);
  EXPECT_NEAR(Time::deltaTime(), c.advance, 1e-5);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), c.frameTime) << "unscaled time is never clamped";
  if (c.steps > 0) {
    EXPECT_LT(Time::time() - stepper.lastStepTime, kStep + 1e-6) << "the fixed steps kept up with game time";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockLongFrames,
    ::testing::Values(
        // 1/60 s left over from the first frame: the steps land on 0.02 s boundaries.
        LongFrame{"aTenthOfASecond", 0.1f, 1, 0, 5, 0.1},
        LongFrame{"aStallIsClampedToAThirdAndToSixteenSteps", 2.0f, 1, 0, 16, 16 * kStep - kFrame},
        LongFrame{"aLowerLargestFrameTime", 0.5f, 1, 0.1f, 5, 0.1},
        LongFrame{"theStepCapHoldsWithoutAClamp", 2.0f, 1, 100, 16, 16 * kStep - kFrame},
        LongFrame{"slowedTheClampComesBeforeTheScale", 2.0f, 0.1f, 0, 2, 0.1 / 3},
        LongFrame{"pausedNothingAdvances", 2.0f, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, ManyLongFramesKeepTheFixedStepsWithinAStepOfGameTime) {
  Stepper& stepper = createObject("stepper").addComponent<Stepper>();
  Time::setMaximumDeltaTime(100);
  for (int i = 0; i < 20; ++i) {
    Engine::get().frame(i % 2 ? 2.0f : 0.5f);
    ASSERT_LT(Time::time() - stepper.lastStepTime, kStep + 1e-6) << "frame " << i;
  }
  EXPECT_EQ(stepper.steps, 20 * 16);
  EXPECT_NEAR(Time::time(), 20 * 16 * kStep, 1e-4);
}

TEST_F(ClockTest, ALargestFrameTimeThatIsNotAPositiveNumberIsRefused) {
  log::LogCapture capture;
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    Time::setMaximumDeltaTime(bad);
  }
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), Engine::kDefaultMaximumDeltaTime);
  EXPECT_TRUE(capture.contains("largest frame time"));
  Time::setMaximumDeltaTime(0.05f);
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 0.05f);
}

// Begins a one-second wait and a one-second scheduled call in the phase it
// is armed for, and notes how much game time each took.
class PhaseWaiter : public Script {
 public:
  explicit PhaseWaiter(GameObject& owner) : Script(owner) {
    registerOperation("begin", [this] { begin("scheduled call"); });
    registerOperation("done", [this] { done("call from " + callFrom, callBegan); });
  }
  void update() override {
    if (std::exchange(armUpdate, false)) begin("update");
  }
  void fixedUpdate() override {
    if (std::exchange(armFixed, false)) begin("fixed step");
  }
  Routine fromRoutine() {
    co_await NextFrame{};
    begin("routine");
  }
  void begin(const std::string& phase) {
    startRoutine(wait(phase, Time::time()));
    callFrom = phase;
    callBegan = Time::time();
    invoke("done", 1.0f);
  }
  Routine wait(std::string phase, double began) {
    co_await WaitForSeconds{1.0f};
    done("wait from " + phase, began);
  }
  void done(const std::string& what, double began) { took[what] = Time::time() - began; }

  bool armUpdate = false, armFixed = false;
  std::string callFrom;
  double callBegan = 0;
  std::map<std::string, double> took;
};

TEST_F(ClockTest, AWaitOrCallBegunInAnyPhaseTakesItsTimeAfterALongFrame) {
  for (const char* phase : {"update", "fixed step", "routine", "scheduled call"}) {
    for (const bool inTheLongFrame : {false, true}) {
      SCOPED_TRACE(std::string(phase) + (inTheLongFrame ? ", begun in the long frame" : ", begun after it"));
      Engine::get().reset();
      PhaseWaiter& w = createObject("waiter").addComponent<PhaseWaiter>();
      run.frames(3);
      auto arm = [&] {
        const std::string p = phase;
        if (p == "update") w.armUpdate = true;
        if (p == "fixed step") w.armFixed = true;
        if (p == "routine") w.startRoutine(w.fromRoutine());
        if (p == "scheduled call") w.invoke("begin", 0);
      };
      if (inTheLongFrame) arm();
      Engine::get().frame(2.0f);
      if (!inTheLongFrame) arm();
      run.frames(2 * 60);
      ASSERT_EQ(w.took.size(), 2u);
      for (const auto& [what, took] : w.took) {
        SCOPED_TRACE(what);
        EXPECT_GE(took, 1.0 - 1e-6);
        // Resumed at the first pass that reaches one second; begun inside a
        // fixed step, up to a step before the frame's time.
        EXPECT_LE(took, 1.0 + kFrame + kStep + 1e-6);
      }
    }
  }
}

// Zero delays while paused: they are due at once, whatever the clock shows.
class Pauser : public Script {
 public:
  explicit Pauser(GameObject& owner) : Script(owner) {
    registerOperation("tick", [this] { ++ticks; });
  }
  void update() override {
    if (std::exchange(scheduleNow, false)) invoke("tick", 0);
  }
  Routine zeroWait() {
    co_await WaitForSeconds{0};
    ++resumed;
  }
  bool scheduleNow = false;
  int ticks = 0, resumed = 0;
};

TEST_F(ClockTest, ZeroDelaysRunWhilePaused) {
  Pauser& p = createObject("pauser").addComponent<Pauser>();
  run.frames(2);
  Time::setTimeScale(0);
  run.frames(2);
  p.scheduleNow = true;
  run.frames(1);
  EXPECT_EQ(p.ticks, 1) << "invoke(name, 0) from update runs in the same frame, paused or not";
  p.invoke("tick", 0);
  run.frames(1);
  EXPECT_EQ(p.ticks, 2);
  p.invokeRealtime("tick", 0);
  run.frames(1);
  EXPECT_EQ(p.ticks, 3);
  p.startRoutine(p.zeroWait());
  EXPECT_EQ(p.resumed, 0);
  run.frames(1);
  EXPECT_EQ(p.resumed, 1) << "a zero wait ends at the next frame, paused or not";
  p.invoke("tick", 0.01f);
  run.frames(30);
  EXPECT_EQ(p.ticks, 3) << "a delay above zero waits for game time";
}

// Destroys another object in its update.
class Destroyer : public Script {
 public:
  using Script::Script;
  void update() override {
    if (target) destroy(*target);
    target = nullptr;
  }
  GameObject* target = nullptr;
};

class Doomed : public Script {
 public:
  explicit Doomed(GameObject& owner) : Script(owner) {
    registerOperation("tick", [] { ++ticks; });
  }
  static inline int ticks = 0;
};

TEST_F(ClockTest, AScheduledCallOnAnObjectDestroyedEarlierInTheFrameNeverRuns) {
  Destroyer& destroyer = createObject("destroyer").addComponent<Destroyer>();
  GameObject& doomedObject = createObject("doomed");
  Doomed& doomed = doomedObject.addComponent<Doomed>();
  run.frames(1);
  doomed.invoke("tick", 0);
  doomed.invokeRealtime("tick", 0);
  destroyer.target = &doomedObject;
  run.frames(1);  // update destroys it, then the scheduled-call pass comes
  run.frames(5);
  EXPECT_EQ(Doomed::ticks, 0);
}

}  // namespace
}  // namespace s3d
