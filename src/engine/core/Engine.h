// The engine: owns every scene object, runs the frame, keeps time, the
// scheduled calls by name, the timed routines and the scene table.
// Engine.cpp holds the frame and reset; the rest sits in one file per
// piece: EngineObjects, EngineLifecycle, EngineClock, EngineInvokes,
// EngineRoutines, EngineScenes, EngineSystems, EngineIdleFrames.
//
// THE FRAME, in this order (Engine::frame is the one function that runs it):
//   1. Time: the frame counter grows. Game time advances by the frame time,
//      clamped to the largest frame time, times the time scale, and by no
//      more than kMaxFixedStepsPerFrame fixed steps can cover; that is the
//      one clock that fixed steps, waits and scheduled calls read. Unscaled
//      time advances by the frame time as it came. Frame-start systems run
//      (development lines that expired are dropped).
//   2. Input: the queued input events become this frame's input state.
//      Then the work posted to the main thread by other threads (service
//      events, network messages) runs, so it arrives between frames.
//   3. Pending starts: every enabled script that has not started yet. In
//      the frame after a scene load, SceneManager::sceneStarted follows.
//   4. After-input systems: pointer over/exit/drag from a ray through the
//      pointer, then the user-interface event system (button releases).
//      They sit here so that update sees the same pointer state they saw.
//   5. Fixed steps of 0.02 s of game time until the fixed-step time is
//      within one step of game time (none at time scale 0). Each step:
//      pending starts, fixedUpdate of the scripts, the physics step, then
//      the contact and trigger callbacks collected during the step (the
//      world is never changed inside it).
//   6. Pending starts again (objects made during the fixed steps), then
//      update of every active, enabled script.
//   7. Scheduled calls that have come due (longest overdue first), then the
//      timed routines whose waits are over. Both run after update, so a call
//      scheduled in update for 0 s runs in the same frame, paused or not.
//   8. After-update systems: animators advance on game time.
//   9. lateUpdate, then the after-late-update systems: the immediate-mode
//      GUI pass (onGui).
//  10. End-of-frame systems: audio sources advance on unscaled time.
//  11. Pending destroys, then a pending scene load (unload, build, wake,
//      SceneManager::sceneLoaded), then destroys asked for while the new
//      scene woke.
//
// Systems run within a phase in the order of SystemOrder (EngineSystem.h),
// the one list of every system's place.
//
// Scripts added or objects created while a list is being walked join from
// the next pass; a walk never sees its own list change under it. Objects
// marked for destruction receive no further callbacks and their references
// read empty after step 11.
#pragma once

#include "engine/core/EngineSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace s3d {

class Engine {
 public:
  static Engine& get();

  // Game seconds of one fixed step.
  static constexpr float kFixedStep = 0.02f;
  // A frame runs at most this many fixed steps, however long it took.
  static constexpr int kMaxFixedStepsPerFrame = 16;
  // The default largest frame time (see setMaximumDeltaTime).
  static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;

  // Runs one frame that covers `unscaledDelta` seconds of wall time.
  void frame(float unscaledDelta);

  // For headless runs: runs the frame as an idle one when nothing would
  // happen in it, and answers whether it did; otherwise it runs nothing and
  // the caller runs frame(). A frame is idle when no input is queued or held,
  // no work is posted, nothing starts, loads or is destroyed, every routine
  // waits on seconds that are not over after this frame's time and no
  // scheduled call falls due in it, every active script is idle
  // (Script::idleThisFrame) and so is every system (EngineSystem::idle).
  // An idle frame keeps the clocks, runs the fixed steps (the physics steps
  // its sleeping world as a full frame would) and the systems' idleFrame
  // (animators, audio), so that state goes on exactly as in full frames;
  // only passes known to change nothing are left out. The verdict on the
  // scripts holds until the next full frame: code outside the frame that
  // changes a script must run a full frame.
  bool idleFrame(float unscaledDelta);
  // Idle frames run so far (for benchmarks and tests).
  std::int64_t idleFrameCount() const { return idleFrames_; }

  // Destroys every object (survivors included), drops scheduled calls and
  // routines, resets time, input and every registered system: the state of
  // a fresh process, minus the game's own static fields. For tests.
  void reset();

  // --- Objects ------------------------------------------------------------
  GameObject& createObject(std::string name, Transform* parent);
  void attach(GameObject& object, std::unique_ptr<Component> component);
  void requestDestroy(GameObject& object);
  void requestDestroy(Component& component);
  void markPersistent(GameObject& object);
  void hierarchyActiveChanged(GameObject& object);
  void scriptEnabledChanged(Script& script);
  // Something changed that decides whether a script runs in the per-frame
  // passes: an object's active-in-hierarchy, a script's enabled flag or its
  // start, a destroy asked for.
  void runningChanged() { ++runningEpoch_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::size_t scriptCount() const { return scripts_.size(); }
  bool building() const { return buildDepth_ > 0; }

  // --- Time ---------------------------------------------------------------
  float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return inFixedStep_ ? fixedTime_ : time_; }
  double unscaledTime() const { return unscaledTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale);
  // The largest frame time game time takes from one frame: a longer frame
  // (a stall, a breakpoint) counts as this long before the time scale.
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void setMaximumDeltaTime(float seconds);
  std::int64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  // Fixed steps the last frame ran (for tests and benchmarks).
  int fixedStepsThisFrame() const { return fixedStepsThisFrame_; }

  // --- Scheduled calls by name ---------------------------------------------
  // Which clock a scheduled call waits on: game time (scaled, frozen at
  // time scale 0) or the unscaled time of the frames.
  enum class InvokeClock { Game, Unscaled };
  void scheduleInvoke(Script& script, std::string_view name, float delay, InvokeClock clock = InvokeClock::Game);
  void cancelInvoke(const Script& script, std::string_view name);
  void cancelAllInvokes(const Script& script);
  bool isInvoking(const Script& script, std::string_view name) const;

  // --- Timed routines ------------------------------------------------------
  RoutineId startRoutine(Script& owner, Routine routine);
  void stopRoutine(const Script& owner, RoutineId id);
  void stopAllRoutines(const Script& owner);
  std::size_t routineCount() const;

  // --- Scenes -------------------------------------------------------------
  void registerScene(std::string name, SceneBuilder builder);
  bool isSceneRegistered(std::string_view name) const;
  void setBuildIndexTable(std::vector<std::string> names);
  int buildIndexOf(std::string_view name) const;
  std::string sceneNameOf(int buildIndex) const;
  bool requestLoad(std::string_view name);
  bool loadPending() const { return !pendingLoad_.empty(); }
  const std::string& activeSceneName() const { return activeScene_; }
  int loadCount() const { return loadCount_; }
  // Builds an object from a template with deferred waking, then wakes it.
  GameObject& instantiate(const Template& from, Vec3 position, Quat rotation, Transform* parent);

  // --- Systems ------------------------------------------------------------
  // Within a phase, systems run in SystemOrder; two of the same place run
  // in the order they registered. The engine does not own them.
  void addSystem(EngineSystem* system, SystemOrder order);

  // The screen (window or virtual) in pixels.
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int width, int height);

  // Runs scripts' lifecycle callbacks; exposed to the GUI pass and tests.
  template <class F>
  void forEachLiveScript(F&& f) {
    const std::size_t count = scripts_.size();
    for (std::size_t i = 0; i < count; ++i) {
      Script* s = scripts_[i];
      if (isLive(*s)) f(*s);
    }
  }
  // The same for a per-frame pass: only the scripts that may have one of
  // `callbacks` (Script::Callback) of their own, in the same order. Most
  // scripts have none, and a pass never visits them.
  template <class F>
  void forEachLiveScriptWith(unsigned callbacks, F&& f) {
    const std::vector<Script*>& list = passList(callbacks);
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
      Script* s = list[i];
      if (isLive(*s)) f(*s);
    }
  }
  // The same, visiting only the scripts that run: live, started, active
  // in the hierarchy and enabled. The list of those is kept between frames
  // and made again only after a change that may decide it
  // (runningChanged); while none has come, no script on it is asked again.
  // Once one comes (a callback that enables, disables or destroys another)
  // the walk goes on over the whole pass list, asking each script as it
  // comes up, as a walk that asks every script would.
  template <class F>
  void forEachRunningScriptWith(unsigned callbacks, F&& f) {
    RunningList& list = runningList(callbacks);
    ++list.walks;
    std::size_t i = 0;
    for (; i < list.running.size() && list.epoch == runningEpoch_; ++i) f(*list.running[i]);
    if (list.epoch != runningEpoch_) {
      // (A reset from a callback empties the lists: nothing is left to walk.)
      const std::size_t from = i == 0 ? 0 : i <= list.at.size() ? list.at[i - 1] + 1 : list.all.size();
      for (std::size_t k = from; k < list.all.size(); ++k) {
        Script* s = list.all[k];
        if (runs(*s)) f(*s);
      }
    }
    --list.walks;
  }

 private:
  Engine() = default;

  // Waits and scheduled calls compare game times accumulated frame by frame;
  // this slack keeps "1.3 s at 60 frames a second" from slipping a frame.
  static constexpr double kTimeSlack = 1e-6;

  struct Invoke {
    Handle script;
    std::string name;
    double due;  // on its own clock
    std::uint64_t order;
    InvokeClock clock = InvokeClock::Game;
  };
  struct RoutineEntry {
    Script* owner;
    Handle ownerHandle;
    Routine::Handle coroutine;
    RoutineId id;
    bool running = false;
    bool stopRequested = false;
    bool dead = false;
  };

  // Whom a per-frame pass calls, rebuilt from scripts_ when a script came or
  // went or was found to lack a callback since.
  struct PassList {
    std::uint64_t scriptsVersion = 0;
    std::uint64_t learned = 0;
    bool built = false;
    std::vector<Script*> scripts;
  };
  const std::vector<Script*>& passList(unsigned callbacks);
  void scriptsChanged() { ++scriptsVersion_; }
  // A pass list as it stood when this was made (at `epoch`), and of it the
  // scripts that ran then, with each one's place in it: exact while
  // runningEpoch_ stands. Not made again while walked.
  struct RunningList {
    std::uint64_t epoch = 0;
    std::uint64_t scriptsVersion = 0;
    std::uint64_t learned = 0;
    bool built = false;
    int walks = 0;
    std::vector<Script*> all;
    std::vector<Script*> running;
    std::vector<std::size_t> at;  // of each running one in `all`
  };
  RunningList& runningList(unsigned callbacks);
  bool runs(const Script& s) const { return isLive(s) && s.hasStarted() && s.isActiveAndEnabled(); }

  // Inline: every pass over the scripts asks it once a script.
  bool isLive(const Script& s) const { return !s.destroyRequested() && !s.gameObject().isPendingDestroy(); }
  // The systems as they stand when a walk begins: a system first used
  // inside another's pass (a callback that makes the first animator)
  // registers while the list is walked, into a new list, and the list the
  // walk began with is kept until the last walk under way ends. A walk
  // holds a plain pointer, not a share of the list: six walks a frame
  // would otherwise count references with atomic operations.
  using SystemList = std::vector<std::pair<SystemOrder, EngineSystem*>>;
  class SystemsWalk {
   public:
    explicit SystemsWalk(Engine& engine) : engine_(engine), list_(engine.systems_.get()) { ++engine_.systemWalks_; }
    ~SystemsWalk() {
      if (--engine_.systemWalks_ == 0) engine_.retiredSystems_.clear();
    }
    SystemsWalk(const SystemsWalk&) = delete;
    SystemsWalk& operator=(const SystemsWalk&) = delete;
    SystemList::const_iterator begin() const { return list_->begin(); }
    SystemList::const_iterator end() const { return list_->end(); }

   private:
    Engine& engine_;
    const SystemList* list_;
  };
  // Runs one phase of every system that may do something in it.
  template <class F>
  void runSystems(EngineSystem::Phase phase, F&& f) {
    for (const auto& [order, system] : SystemsWalk(*this)) {
      if (system->mayRun(phase)) f(*system);
    }
  }
  void addBuiltInSystems();
  void runPendingStarts();
  void advanceClock(float unscaledDelta);
  void runFixedSteps(bool scripts = true);
  bool nothingHappensNow();
  void runInvokes();
  void runRoutines();
  void resumeRoutine(std::size_t index);
  void finishRoutine(RoutineEntry& entry);
  void wake(GameObject& object);
  void wakeScript(Script& script);
  void activateScript(Script& script);
  void deactivateScript(Script& script);
  void flushDestroys();
  void destroyNow(GameObject& root);
  void destroyComponentNow(Component& component);
  static bool isInSubtree(const Script* script, const std::vector<GameObject*>& subtree);
  void performLoad();
  void announceSceneStarted();

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Script*> scripts_;
  std::uint64_t scriptsVersion_ = 0;
  std::array<PassList, Script::kFrameCallbacks + 1> passLists_;  // by the callbacks they call
  std::array<RunningList, Script::kFrameCallbacks + 1> runningLists_;
  std::uint64_t runningEpoch_ = 1;
  std::vector<Handle> pendingStart_;
  std::vector<Handle> destroyQueue_;
  std::vector<Handle> wakeQueue_;
  int buildDepth_ = 0;

  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double fixedTime_ = 0;  // game time of the last fixed step, within a step of time_
  double unscaledTime_ = 0;
  float timeScale_ = 1;
  float maximumDeltaTime_ = kDefaultMaximumDeltaTime;
  int fixedStepsThisFrame_ = 0;
  std::int64_t frameCount_ = 0;
  bool inFixedStep_ = false;

  std::vector<Invoke> invokes_;
  std::uint64_t invokeOrder_ = 0;
  std::vector<RoutineEntry> routines_;
  unsigned long long nextRoutineId_ = 1;

  std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
  std::vector<std::string> buildIndexTable_;
  std::string pendingLoad_;
  std::string activeScene_;
  int sceneId_ = 0;
  int loadCount_ = 0;
  std::optional<SceneLoadedArgs> sceneToStart_;  // loaded, its starts not yet run

  std::shared_ptr<const SystemList> systems_ = std::make_shared<const SystemList>();
  int systemWalks_ = 0;                                          // walks of systems under way
  std::vector<std::shared_ptr<const SystemList>> retiredSystems_;  // lists those walks may still read

  // The last idle verdict, while no full frame has run since: when it was
  // reached (counters that grow with every call scheduled and routine
  // started) and the earliest due times it found.
  enum class Verdict { Unknown, Idle, Busy };
  bool systemsIdle() const;
  // The same, asking only the systems that an update of an object without
  // physics can concern (EngineSystem::seesMovedObjects).
  bool systemsIdleAfterMoves() const;
  std::vector<Handle> aloneUpdates_;  // scripts whose update idle frames run
  Handle lastBusy_;                   // the script that kept the last verdict busy
  Verdict verdict_ = Verdict::Unknown;
  std::uint64_t verdictInvokeOrder_ = 0;
  unsigned long long verdictRoutineId_ = 0;
  std::size_t verdictInvokes_ = 0;
  std::size_t verdictRoutines_ = 0;
  double nextRoutineDue_ = 0;
  double nextGameDue_ = 0;
  double nextUnscaledDue_ = 0;
  std::int64_t idleFrames_ = 0;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
};

}  // namespace s3d
