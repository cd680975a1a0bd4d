// A script: game behaviour attached to a scene object, driven by the engine
// through the callbacks below (see engine/core/Engine.h for the frame
// order). A script may name its own operations so that they can be
// scheduled, bound to buttons, started as routines or called remotely by
// name; an unknown name is logged, never a crash.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EngineKey.h"
#include "platform/core/Routine.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace s3d {

struct Collision;
class Collider;
class Gui;

class Script : public Component {
 public:
  explicit Script(GameObject& owner) : Component(owner) {}
  ~Script() override;

  // Enabled, on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  void setEnabled(bool value) override;

  // --- Operations by name -------------------------------------------------
  void registerOperation(std::string name, std::function<void()> operation);
  bool hasOperation(std::string_view name) const;
  // Runs the named operation now; false (and a log line) when unknown.
  bool callOperation(std::string_view name);
  // Runs the named operation once after a delay in game seconds (stretched
  // by the time scale, frozen at 0). A delay of 0 runs it at the next
  // scheduled-call pass (this frame's when asked for in update), even while
  // paused.
  void invoke(std::string_view name, float delaySeconds);
  // The same after a delay in unscaled seconds: a time-out that must not
  // stretch while the game runs slowed or paused.
  void invokeRealtime(std::string_view name, float delaySeconds);
  // Cancelling and asking cover calls scheduled on either clock.
  void cancelInvoke(std::string_view name);
  void cancelInvoke();
  bool isInvoking(std::string_view name) const;

  // --- Timed routines -----------------------------------------------------
  RoutineId startRoutine(Routine routine);
  // Starts a routine registered under a name, with its arguments.
  bool startRoutine(std::string_view name, Values arguments = {});
  void registerRoutine(std::string name, std::function<Routine(Values)> factory);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // --- Operations with a boolean argument ---------------------------------
  // For controls that pass a fixed true or false to the operation they are
  // bound to (open / close, accept / decline).
  void registerOperation(std::string name, std::function<void(bool)> operation);
  bool hasBoolOperation(std::string_view name) const;
  // Runs the named operation with the argument; false (and a log line) when
  // the script has no such operation taking a boolean.
  bool callOperation(std::string_view name, bool argument);

  // --- Remote calls -------------------------------------------------------
  // Registers a method that the other device of a match may call by name.
  // Arguments are checked against the method's parameter types on arrival.
  template <class S, class... A>
  void registerRemote(std::string name, void (S::*method)(A...)) {
    static_assert(std::is_base_of_v<Script, S>, "remote methods belong to scripts");
    static_assert((isValueType<std::decay_t<A>> && ...), "remote arguments are bool, int32, float or string");
    S* self = static_cast<S*>(this);
    addRemote(std::move(name), [self, method](const Values& args) {
      return callWith<S, A...>(self, method, args, std::index_sequence_for<A...>{});
    });
  }
  bool hasRemote(std::string_view name) const;
  // Runs a remote call that has arrived; false (and a log line) when the
  // name is unknown or the arguments do not fit. `senderActor` is the
  // actor number of the player whose device sent it (0: unknown or local).
  bool callRemote(std::string_view name, const Values& arguments, int senderActor);
  bool callRemote(std::string_view name, const Values& arguments) { return callRemote(name, arguments, 0); }
  // Inside a remote method: the actor number the running call came from, so
  // the method can check who is asking. 0 outside a remote call.
  int remoteSenderActor() const { return remoteSender_; }

  // --- The engine's side ----------------------------------------------------
  // The engine and its systems drive the callbacks below through these.
  struct Lifecycle {
    bool awoken = false;
    bool started = false;
    bool enableCalled = false;
  };
  Lifecycle& lifecycle(EngineKey) { return lifecycle_; }
  bool hasStarted() const { return lifecycle_.started; }
  void runAwake(EngineKey) { awake(); }
  void runOnEnable(EngineKey) { onEnable(); }
  void runStart(EngineKey) { start(); }
  void runUpdate(EngineKey) { update(); }
  void runLateUpdate(EngineKey) { lateUpdate(); }
  void runFixedUpdate(EngineKey) { fixedUpdate(); }
  void runOnDisable(EngineKey) { onDisable(); }
  void runOnDestroy(EngineKey) { onDestroy(); }
  void runOnCollisionEnter(EngineKey, const Collision& collision) { onCollisionEnter(collision); }
  void runOnTriggerEnter(EngineKey, Collider& other) { onTriggerEnter(other); }
  void runOnPointerOver(EngineKey) { onPointerOver(); }
  void runOnPointerExit(EngineKey) { onPointerExit(); }
  void runOnPointerDrag(EngineKey) { onPointerDrag(); }
  void runOnGui(EngineKey, Gui& gui) { onGui(gui); }
  // Whether a frame with no input would find nothing to do in this script's
  // update, lateUpdate, fixedUpdate and onGui: a headless run may then skip
  // frames (Engine::idleFrame). A script with none of those callbacks of its
  // own is idle once the engine has called each; one with its own answers
  // through idle().
  bool idleThisFrame(EngineKey) const { return (ownCallbacks_ & kFrameCallbacks) == 0 || idle(); }
  // Whether an idle frame may run this script's update alone: its only own
  // per-frame callback is an update that changes nothing but itself.
  bool updateRunsAlone(EngineKey) const {
    return (ownCallbacks_ & (kLateUpdate | kFixedUpdate | kGui)) == 0 && updatesOnlyItself();
  }
  // Whether the script has its own onPointerOver (known once it was called).
  bool mayHandlePointerOver(EngineKey) const { return (ownCallbacks_ & kPointerOver) != 0; }
  // The per-frame callbacks, for the engine's passes: a pass leaves out the
  // scripts known to have none of their own for it.
  enum Callback : unsigned { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kGui = 8 };
  static constexpr unsigned kFrameCallbacks = kUpdate | kLateUpdate | kFixedUpdate | kGui;
  bool mayHave(EngineKey, unsigned callbacks) const { return (ownCallbacks_ & callbacks) != 0; }
  // Grows whenever a script is found to lack a callback of its own, so the
  // engine knows when its lists of whom each pass calls are out of date.
  static std::uint64_t callbacksLearned(EngineKey) { return callbacksLearned_; }

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base callbacks below only note that the script has none of its own,
  // after which the engine's passes leave it out: an override never calls
  // them.
  virtual void update() { learnNone(kUpdate); }
  virtual void lateUpdate() { learnNone(kLateUpdate); }
  virtual void fixedUpdate() { learnNone(kFixedUpdate); }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onPointerOver() { learnNone(kPointerOver); }
  virtual void onPointerExit() {}
  virtual void onPointerDrag() {}
  virtual void onGui(Gui& /*gui*/) { learnNone(kGui); }
  // For a script with its own per-frame callbacks: true when, with no input
  // this frame, they would change nothing (nothing moves, nothing is polled
  // that could have changed). The default never says so, which keeps every
  // frame.
  virtual bool idle() const { return false; }
  // For a script whose update is not idle but reads and writes nothing but
  // its own fields and the transform of its own object, which has no parent,
  // no physics and nothing else that reads it within a frame (an easing
  // camera): idle frames run that update in its turn. The default says no.
  virtual bool updatesOnlyItself() const { return false; }

 private:
  void addRemote(std::string name, std::function<bool(const Values&)> handler);

  template <class S, class... A, std::size_t... I>
  static bool callWith(S* self, void (S::*method)(A...), const Values& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) return false;
    if (!(std::holds_alternative<std::decay_t<A>>(args[I]) && ...)) return false;
    (self->*method)(std::get<std::decay_t<A>>(args[I])...);
    return true;
  }

  void learnNone(unsigned callback) {
    if ((ownCallbacks_ & callback) == 0) return;
    ownCallbacks_ &= ~callback;
    ++callbacksLearned_;
  }

  static constexpr unsigned kPointerOver = 16;
  static inline std::uint64_t callbacksLearned_ = 0;
  Lifecycle lifecycle_;  // kept by the engine
  unsigned ownCallbacks_ = ~0u;  // until a base callback runs, assume the script's own
  int remoteSender_ = 0;  // while a remote call runs

  std::map<std::string, std::function<void()>, std::less<>> operations_;
  std::map<std::string, std::function<Routine(Values)>, std::less<>> routines_;
  std::map<std::string, std::function<bool(const Values&)>, std::less<>> remotes_;
  std::map<std::string, std::function<void(bool)>, std::less<>> boolOperations_;
};

}  // namespace s3d
