// Idle frames: a frame in which nothing would happen keeps time and leaves
// the rest out; a frame in which anything would happen is left to a full one.
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

#include <functional>

namespace s3d {
namespace {

using testing::EngineTest;

constexpr float kIdleTestFrame = 1.0f / 60;

// No per-frame callbacks of its own: idle once the engine has seen that.
class IdleQuiet : public Script {
 public:
  explicit IdleQuiet(GameObject& owner) : Script(owner) {
    registerOperation("tick", [this] { ++ticks; });
  }
  Routine wait(float seconds) {
    co_await WaitForSeconds{seconds};
    resumedAt = Engine::get().frameCount();
  }
  Routine everyFrame() {
    for (;;) co_await NextFrame{};
  }
  int ticks = 0;
  std::int64_t resumedAt = 0;
};

// Its own update, idle only when it says so.
class IdlePolling : public Script {
 public:
  using Script::Script;
  bool saysIdle = false;
  int updates = 0;

 protected:
  void update() override { ++updates; }
  bool idle() const override { return saysIdle; }
};

class IdleFrameTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    quiet = &createObject("quiet").addComponent<IdleQuiet>();
    run.frames(2);  // started; the engine has seen its callbacks
  }
  // Frames until the predicate holds, idle where they can be; answers how
  // many of them were idle.
  int runUntil(const std::function<bool()>& done, int limit = 600) {
    int idle = 0;
    for (int i = 0; i < limit && !done(); ++i) {
      if (Engine::get().idleFrame(kIdleTestFrame)) {
        ++idle;
      } else {
        Engine::get().frame(kIdleTestFrame);
      }
    }
    return idle;
  }
  IdleQuiet* quiet = nullptr;
};

TEST_F(IdleFrameTest, ASceneWithNothingToDoRunsIdleFramesThatKeepTime) {
  const double time = Time::time();
  const std::int64_t frames = Engine::get().frameCount();
  ASSERT_TRUE(Engine::get().idleFrame(kIdleTestFrame));
  EXPECT_EQ(Engine::get().frameCount(), frames + 1);
  EXPECT_GT(Time::time(), time);
  EXPECT_EQ(Engine::get().idleFrameCount(), 1);
}

TEST_F(IdleFrameTest, WhatWouldRunInAFrameKeepsItFull) {
  struct Case {
    const char* what;
    std::function<void(IdleFrameTest&)> make;
  };
  const Case cases[] = {
      {"a script whose update is not idle",
       [](IdleFrameTest&) { createObject("p").addComponent<IdlePolling>(); }},
      {"a routine waiting for the next frame", [](IdleFrameTest& t) { t.quiet->startRoutine(t.quiet->everyFrame()); }},
      {"a call due now", [](IdleFrameTest& t) { t.quiet->invoke("tick", 0); }},
      {"input queued", [](IdleFrameTest&) { InputQueue::mouseDown(0); }},
      {"work posted", [](IdleFrameTest&) { MainThread::post([] {}); }},
      {"a scene load asked for",
       [](IdleFrameTest&) {
         Engine::get().registerScene("elsewhere", [] {});
         Engine::get().requestLoad("elsewhere");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::get().reset();
    SetUp();
    c.make(*this);
    EXPECT_FALSE(Engine::get().idleFrame(kIdleTestFrame));
  }
}

TEST_F(IdleFrameTest, AScriptThatSaysItIsIdleLetsTheFrameBeIdleAndGetsNoUpdate) {
  auto& polling = createObject("p").addComponent<IdlePolling>();
  run.frames(1);
  const int updates = polling.updates;
  EXPECT_FALSE(Engine::get().idleFrame(kIdleTestFrame));
  polling.saysIdle = true;
  // The verdict holds until a full frame has run.
  EXPECT_FALSE(Engine::get().idleFrame(kIdleTestFrame));
  run.frames(1);
  const int afterFullFrame = polling.updates;
  EXPECT_EQ(afterFullFrame, updates + 1);
  EXPECT_TRUE(Engine::get().idleFrame(kIdleTestFrame));
  EXPECT_EQ(polling.updates, afterFullFrame);
}

// The frame in which a wait or a scheduled call falls due is a full one, the
// same frame as when every frame runs in full.
TEST_F(IdleFrameTest, WaitsAndCallsFallDueOnTheSameFrameAsWithFullFrames) {
  auto dueFrames = [this](bool idleFrames) {
    Engine::get().reset();
    SetUp();
    quiet->startRoutine(quiet->wait(1.3f));
    quiet->invoke("tick", 0.7f);
    bool posted = false;
    MainThread::postAt(Time::unscaledTime() + 0.45, [&posted] { posted = true; });
    std::int64_t tickFrame = 0, postFrame = 0;
    int idle = 0;
    while (Engine::get().frameCount() < 200) {
      if (idleFrames && Engine::get().idleFrame(kIdleTestFrame)) {
        ++idle;
      } else {
        Engine::get().frame(kIdleTestFrame);
      }
      if (quiet->ticks > 0 && tickFrame == 0) tickFrame = Engine::get().frameCount();
      if (posted && postFrame == 0) postFrame = Engine::get().frameCount();
    }
    if (idleFrames) {
      EXPECT_GT(idle, 50);
    }
    return std::vector<std::int64_t>{quiet->resumedAt, tickFrame, postFrame};
  };
  const std::vector<std::int64_t> full = dueFrames(false);
  EXPECT_EQ(full, dueFrames(true));
  EXPECT_NE(full[0], 0);
  EXPECT_NE(full[1], 0);
  EXPECT_NE(full[2], 0);
}

TEST_F(IdleFrameTest, AScriptAddedFromOutsideEndsTheIdleVerdict) {
  ASSERT_TRUE(Engine::get().idleFrame(kIdleTestFrame));
  quiet->invoke("tick", 5);
  createObject("p").addComponent<IdlePolling>();
  EXPECT_FALSE(Engine::get().idleFrame(kIdleTestFrame));
  EXPECT_EQ(runUntil([this] { return quiet->ticks > 0; }), 0);
}

}  // namespace
}  // namespace s3d
