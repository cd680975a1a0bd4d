// Engine systems: the phases they are called in, among the scripts'
// callbacks, and their order within a phase.
#include "engine/core/EngineSystem.h"
#include "engine/log/LogCapture.h"
#include "platform/core/EngineKey.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "support/EngineTest.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// Two kinds of recorder write into one shared journal: a probe system adds its own name and the
// phase, and a script adds the bare name of its callback. A test registers systems, empties the
// journal, runs a frame and compares what was written, so both the phases called and their order
// show up in a single list. The systems are static objects because the engine is handed their
// addresses, which then hold until the program ends.
std::vector<std::string> journal;

class Probe final : public EngineSystem {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  void frameStart() override { note("frameStart"); }
  void afterInput() override { note("afterInput"); }
  void fixedStep(float) override { note("fixedStep"); }
  void afterUpdate(float) override { note("afterUpdate"); }
  void afterLateUpdate() override { note("afterLateUpdate"); }
  void endOfFrame(float) override { note("endOfFrame"); }

 private:
  // The name keeps two probes apart in the journal, as in "early:fixedStep" against
  // "late:fixedStep".
  void note(const char* phase) { journal.push_back(name_ + ":" + phase); }
  std::string name_;
};

class Phases : public Script {
 public:
  using Script::Script;
  void update() override { journal.push_back("update"); }
  void lateUpdate() override { journal.push_back("lateUpdate"); }
};

// Only the engine makes keys: a script cannot build one to drive callbacks.
static_assert(!std::is_default_constructible_v<EngineKey>);
static_assert(!std::is_constructible_v<EngineKey, int>);

class SystemsTest : public EngineTest {};

TEST_F(SystemsTest, PhasesFallBetweenTheScriptsAndAPhaseFollowsTheSystemOrder) {
  // Registered in the opposite order to their places.
  static Probe late("late");
  static Probe early("early");
  // If calls followed the order of registration, "late" would come first in each pair of the
  // expected list.
  Engine::get().addSystem(&late, SystemOrder::Presentation);
  Engine::get().addSystem(&early, SystemOrder::DebugDraw);
  createObject("phases").addComponent<Phases>();
  // A frame of 0.02 s holds exactly one step at fifty fixed steps a second, so each fixedStep is
  // expected once.
  run.setFrameTime(0.02f);
  run.frames(1);
  // Entries of the first frame are dropped; the comparison covers the second frame alone.
  journal.clear();
  run.frames(1);
  const std::vector<std::string> expected{
      "early:frameStart",  "late:frameStart",      "early:afterInput",     "late:afterInput",
      "early:fixedStep",   "late:fixedStep",       "update",               "early:afterUpdate",
      "late:afterUpdate",  "lateUpdate",           "early:afterLateUpdate", "late:afterLateUpdate",
      "early:endOfFrame",  "late:endOfFrame"};
  EXPECT_EQ(journal, expected);
}

TEST_F(SystemsTest, ASystemRegisteredTwiceRunsOnce) {
  static Probe once("once");
  log::LogCapture capture;
  Engine::get().addSystem(&once, SystemOrder::Presentation);
  // Asking for another place does not make it a second registration: the same address is refused
  // with a log line.
  Engine::get().addSystem(&once, SystemOrder::DebugDraw);
  EXPECT_TRUE(capture.contains("registered twice"));
  journal.clear();
  Engine::get().frame(0);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "once:frameStart"), 1);
}

// Registers `joiner` from inside its own afterInput, once.
class Registrar final : public EngineSystem {
 public:
  explicit Registrar(EngineSystem& joiner) : joiner_(joiner) {}
  void afterInput() override {
    // Without this guard the joiner would be registered again in every later frame.
    if (done_) return;
    done_ = true;
    Engine::get().addSystem(&joiner_, SystemOrder::Presentation);
  }

 private:
  EngineSystem& joiner_;
  bool done_ = false;
};

TEST_F(SystemsTest, ASystemRegisteredDuringAPhaseJoinsFromTheNextPhaseAndOneWithoutAPhaseIsLeftOut) {
  static Probe joiner("joiner");
  static Registrar registrar(joiner);
  // No phase of its own: seen once in each, it is never called again, and
  // the others still run around it.
  static EngineSystem empty;
  Engine::get().addSystem(&empty, SystemOrder::DebugDraw);
  Engine::get().addSystem(&registrar, SystemOrder::DebugDraw);
  run.setFrameTime(0.02f);
  journal.clear();
  run.frames(1);
  // Neither frameStart nor afterInput is listed: the first had passed, and the second was under
  // way when the joiner came in.
  const std::vector<std::string> firstFrame{"joiner:fixedStep", "joiner:afterUpdate", "joiner:afterLateUpdate",
                                            "joiner:endOfFrame"};
  EXPECT_EQ(journal, firstFrame) << "not in the afterInput it was registered in";
  journal.clear();
  run.frames(1);
  EXPECT_EQ(journal.front(), "joiner:frameStart");
  // One entry for each of the six phases, again with a single fixed step in the frame.
  EXPECT_EQ(journal.size(), 6u);
  for (auto phase : {EngineSystem::kFrameStart, EngineSystem::kAfterInput, EngineSystem::kFixedStep,
                     EngineSystem::kAfterUpdate, EngineSystem::kAfterLateUpdate, EngineSystem::kEndOfFrame}) {
    // By now each phase has run twice, so a system that overrides nothing has been found out in
    // all of them.
    EXPECT_FALSE(empty.mayRun(phase)) << phase;
    EXPECT_TRUE(joiner.mayRun(phase)) << phase;
  }
}

}  // namespace
}  // namespace s3d
