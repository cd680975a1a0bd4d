// Game time, scheduled calls by name and timed routines.
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

namespace s3d {
namespace {

using testing::EngineTest;

// A script counts what happens to it, and the tests advance the engine by frames or seconds and
// check the counts. The script registers its operations and one routine by name, so that scheduled
// calls and routine starts can reach them through a string; other routines are handed over as
// objects. The fixture makes a new script for each test, so counts start at zero. The numbers rest
// on sixty frames a second: 120 frames are two seconds.
class Counter : public Script {
 public:
  explicit Counter(GameObject& owner) : Script(owner) {
    registerOperation("tick", [this] { ++ticks; });
    registerOperation("cancelTick", [this] { cancelInvoke("tick"); });
    registerOperation("tock", [this] { ++tocks; });
    // The first argument must be there and hold a float: {1.3f} becomes waitAndCount(1.3f).
    registerRoutine("waitAndCount", [this](Values args) { return waitAndCount(std::get<float>(args.at(0))); });
  }
  void fixedUpdate() override { ++fixedSteps; }
  Routine waitAndCount(float seconds) {
    co_await WaitForSeconds{seconds};
    ++waited;
  }
  Routine eachFrame() {
    // The loop has no way out, so this routine ends only when the engine drops it. Counting after
    // the wait means that starting it adds nothing: three frames give three.
    for (;;) {
      co_await NextFrame{};
      ++frames;
    }
  }
  int ticks = 0, tocks = 0, fixedSteps = 0, waited = 0, frames = 0;
};

class TimeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    counter = &createObject("counter").addComponent<Counter>();
  }
  Counter* counter = nullptr;
};

TEST_F(TimeTest, AScheduledCallRunsOnceAfterItsDelayInGameTime) {
  counter->invoke("tick", 1.0f);
  EXPECT_TRUE(counter->isInvoking("tick"));
  // The delay is approached from both sides: 0.98 s is just short of it, and the next 0.05 s
  // brings the total to 1.03 s.
  run.seconds(0.98);
  EXPECT_EQ(counter->ticks, 0);
  run.seconds(0.05);
  EXPECT_EQ(counter->ticks, 1);
  EXPECT_FALSE(counter->isInvoking("tick"));
  run.seconds(2);
  EXPECT_EQ(counter->ticks, 1);
}

TEST_F(TimeTest, CancellingByNameDropsEveryPendingRunOfThatNameOnly) {
  counter->invoke("tick", 0.5f);
  counter->invoke("tick", 0.6f);
  // Due long after the one second run below, so it can only be seen as still pending.
  counter->invoke("cancelTick", 5.0f);
  counter->cancelInvoke("tick");
  EXPECT_FALSE(counter->isInvoking("tick"));
  EXPECT_TRUE(counter->isInvoking("cancelTick"));
  run.seconds(1);
  EXPECT_EQ(counter->ticks, 0);
}

TEST_F(TimeTest, AnEarlierCallOfTheSameFrameCanCancelALaterOne) {
  // Both calls fall due in the same frame and run in the order they were scheduled. The first
  // removes the second when it is already due but has not run; in the opposite order the tick
  // would count.
  counter->invoke("cancelTick", 0.1f);
  counter->invoke("tick", 0.1f);
  run.seconds(0.5);
  EXPECT_EQ(counter->ticks, 0);
}

TEST_F(TimeTest, SchedulingAnUnknownNameIsLoggedAndIgnored) {
  log::LogCapture capture;
  counter->invoke("noSuchThing", 0.1f);
  EXPECT_FALSE(counter->isInvoking("noSuchThing"));
  EXPECT_TRUE(capture.contains("noSuchThing"));
  // Calling or starting an unknown name directly reports the failure by returning false.
  EXPECT_FALSE(counter->callOperation("alsoMissing"));
  EXPECT_FALSE(counter->startRoutine("missingRoutine"));
  run.seconds(1);
}

TEST_F(TimeTest, TimeScaleZeroFreezesWaitsFixedStepsAndScheduledCallsButNotNextFrameWaits) {
  counter->invoke("tick", 0.5f);
  counter->startRoutine("waitAndCount", {0.5f});
  counter->startRoutine(counter->eachFrame());
  // These three frames use up 0.05 s of both half-second delays, so 0.45 s is left when time
  // stops.
  run.frames(3);
  const int fixedBefore = counter->fixedSteps;
  const int framesBefore = counter->frames;
  Time::setTimeScale(0);
  run.frames(120);  // two seconds of frames, no game time
  EXPECT_EQ(counter->ticks, 0);
  EXPECT_EQ(counter->waited, 0);
  EXPECT_EQ(counter->fixedSteps, fixedBefore);
  // A wait for the next frame counts frames and not game time, so it goes on at scale zero.
  EXPECT_EQ(counter->frames, framesBefore + 120);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  Time::setTimeScale(1);
  // Together with the 0.05 s from before the freeze this makes 0.55 s, enough for both delays. The
  // frozen frames added nothing.
  run.seconds(0.5);
  EXPECT_EQ(counter->ticks, 1);
  EXPECT_EQ(counter->waited, 1);
}

TEST_F(TimeTest, ARealtimeCallKeepsToWallTimeWhateverTheTimeScale) {
  for (const float scale : {0.0f, 0.1f, 1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    Engine::get().reset();
    // Each round needs a new script after the reset, so that its counts start from zero and the
    // pointer does not refer to the round before.
    counter = &createObject("counter").addComponent<Counter>();
    Time::setTimeScale(scale);
    counter->invokeRealtime("tick", 1.0f);
    counter->invoke("tock", 1.0f);  // the game-time twin, to compare
    // 59 frames are 0.983 s of wall time, and the two after them make 1.017 s, so the call has to
    // fall in between.
    run.frames(59);
    EXPECT_EQ(counter->ticks, 0);
    EXPECT_TRUE(counter->isInvoking("tick"));
    run.frames(2);
    EXPECT_EQ(counter->ticks, 1) << "one wall second, at any time scale";
    EXPECT_FALSE(counter->isInvoking("tick"));
    // After 61 frames game time is 0, 0.10, 1.02 or 2.03 s for the four scales, so only the last
    // two reach the one second delay.
    EXPECT_EQ(counter->tocks, scale >= 1.0f ? 1 : 0);
  }
}

TEST_F(TimeTest, CancellingByNameCoversCallsOnBothClocks) {
  counter->invokeRealtime("tick", 0.5f);
  counter->invoke("tick", 0.5f);
  EXPECT_TRUE(counter->isInvoking("tick"));
  counter->cancelInvoke("tick");
  EXPECT_FALSE(counter->isInvoking("tick"));
  counter->invokeRealtime("tick", 0.5f);
  // Without a name the cancel covers everything pending, the realtime call included.
  counter->cancelInvoke();
  EXPECT_FALSE(counter->isInvoking("tick"));
  run.seconds(1);
  EXPECT_EQ(counter->ticks, 0);
}

TEST_F(TimeTest, ATimeScaleStretchesWaits) {
  Time::setTimeScale(0.1f);
  counter->startRoutine("waitAndCount", {1.0f});
  run.frames(9 * 60);  // nine wall seconds: 0.9 s of game time
  EXPECT_EQ(counter->waited, 0);
  // Eleven wall seconds in all, which is 1.1 s of game time at a tenth of the speed.
  run.frames(2 * 60);
  EXPECT_EQ(counter->waited, 1);
}

TEST_F(TimeTest, AWaitOfOnePointThreeSecondsEndsOnTheFrameThatReachesIt) {
  counter->startRoutine("waitAndCount", {1.3f});
  // 77 frames make 1.283 s. The next one only just reaches 1.3 s, so rounding in the summed time
  // must not cost a further frame.
  run.frames(77);
  EXPECT_EQ(counter->waited, 0);
  run.frames(1);  // frame 78 brings game time to 1.3 s
  EXPECT_EQ(counter->waited, 1);
}

TEST_F(TimeTest, FixedStepsKeepToFiftyPerSecondOfGameTime) {
  run.seconds(2);
  // Two seconds hold 100 steps; rounding may put the last one on either side of the end, hence the
  // tolerance of one.
  EXPECT_NEAR(counter->fixedSteps, 100, 1);
}

TEST_F(TimeTest, ARoutineStopsWhenItsObjectIsDeactivatedOrDestroyed) {
  counter->startRoutine(counter->eachFrame());
  run.frames(2);
  EXPECT_EQ(counter->frames, 2);
  // No frame runs between the two calls, so the routine has to be stopped by the deactivation
  // itself and not by a later look at the object.
  counter->gameObject().setActive(false);
  counter->gameObject().setActive(true);
  run.frames(5);
  EXPECT_EQ(counter->frames, 2) << "reactivating does not bring a stopped routine back";
  EXPECT_EQ(Engine::get().routineCount(), 0u);

  counter->startRoutine(counter->eachFrame());
  destroy(counter->gameObject());
  run.frames(2);
  EXPECT_EQ(Engine::get().routineCount(), 0u);
}

TEST_F(TimeTest, DisablingTheScriptAloneKeepsItsRoutinesRunning) {
  counter->startRoutine(counter->eachFrame());
  // Only the component is switched off here. Its object stays active, and that is what its
  // routines depend on.
  counter->setEnabled(false);
  run.frames(3);
  EXPECT_EQ(counter->frames, 3);
}

TEST_F(TimeTest, ARoutineThatDeactivatesItsOwnObjectEndsCleanly) {
  // The script is passed as a parameter and not captured: parameters are copied into the
  // coroutine, while captures stay in the lambda object, a temporary that is gone after this
  // statement.
  counter->startRoutine([](Counter* c) -> Routine {
    co_await NextFrame{};
    c->gameObject().setActive(false);
    ++c->waited;  // still runs: the routine finishes its step, then stops
    co_await NextFrame{};
    ++c->waited;
  }(counter));
  run.frames(3);
  // Only the first increment counts; the one after the second wait is never reached.
  EXPECT_EQ(counter->waited, 1);
  EXPECT_EQ(Engine::get().routineCount(), 0u);
}

TEST_F(TimeTest, AConditionThatHoldsACopyOfItsStateKeepsItIntact) {
  // The condition owns a string; the routine must see it whole every frame.
  std::string seen;
  counter->startRoutine([](Counter* c, std::string* seen) -> Routine {
    // A string of 64 characters is too long for the usual in-place storage and lives on the heap,
    // so a condition that was copied badly or released early would show up as damaged text.
    auto longEnough = [text = std::string(64, 'x'), seen] {
      *seen = text;
      return seen->size() == 64;
    };
    co_await WaitUntil{longEnough};
    ++c->waited;
  }(counter, &seen));
  run.frames(2);
  EXPECT_EQ(counter->waited, 1);
  EXPECT_EQ(seen, std::string(64, 'x'));
}

TEST_F(TimeTest, WaitUntilIsTestedOncePerFrame) {
  int checks = 0;
  bool ready = false;
  counter->startRoutine([](Counter* c, int* checks, bool* ready) -> Routine {
    co_await WaitUntil{[=] {
      ++*checks;
      return *ready;
    }};
    ++c->waited;
  }(counter, &checks, &ready));
  run.frames(4);
  // A test at the start in addition to the one in each frame would make five.
  EXPECT_EQ(checks, 4);
  ready = true;
  // The routine goes on in the very frame whose test succeeds, so one frame is enough.
  run.frames(1);
  EXPECT_EQ(counter->waited, 1);
}

}  // namespace
}  // namespace s3d
