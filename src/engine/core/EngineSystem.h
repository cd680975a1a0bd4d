// A subsystem that the engine drives at fixed points of the frame (physics,
// pointer callbacks, the user-interface event system, animation, the GUI
// pass, development drawing, audio). Systems register once; the engine calls
// them in the frame order written down in Engine.h, and within a phase in
// the order of SystemOrder below.
#pragma once

namespace s3d {

// Every system's place within a phase, in one list: earlier runs first. A
// new system adds its line here, where it must stand.
enum class SystemOrder : int {
  DebugDraw,      // frame start: drops the development lines that expired
  Physics,        // fixed step: before anything reads the step's poses
  PointerEvents,  // after input: over/exit/drag from a ray through the pointer,
  UserInterface,  //   then the button releases, so both see the same frame
  Animation,      // after update: animators on game time
  Gui,            // after lateUpdate: the immediate-mode GUI pass
  Audio,          // end of frame: audio sources on unscaled time
  Presentation,   // end of frame, last: whatever shows the finished frame
};

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // A phase's base method only notes that the system has nothing of its own
  // there, after which the engine leaves the system out of that phase: an
  // override never calls it.
  // Once game time has advanced, before the input of the frame is applied.
  virtual void frameStart() { learnNone(kFrameStart); }
  // After the input of the frame has been applied and pending starts have run.
  virtual void afterInput() { learnNone(kAfterInput); }
  // One fixed step of game time, after the scripts' fixedUpdate.
  virtual void fixedStep(float /*step*/) { learnNone(kFixedStep); }
  // After update, scheduled calls and routines, before lateUpdate.
  virtual void afterUpdate(float /*deltaTime*/) { learnNone(kAfterUpdate); }
  // After lateUpdate.
  virtual void afterLateUpdate() { learnNone(kAfterLateUpdate); }
  // Last, before destroys are flushed and a scene load.
  virtual void endOfFrame(float /*unscaledDeltaTime*/) { learnNone(kEndOfFrame); }
  // Back to the state of a fresh process (tests call Engine::reset).
  virtual void reset() {}

  // For headless frames in which nothing happens (Engine::idleFrame): whether,
  // with no input, this frame's passes would change nothing but what
  // idleFrame does. A system that cannot tell keeps every frame.
  virtual bool idle() const { return false; }
  // Whether an update that moved only its own object, one with no parent
  // and no physics (Script::updatesOnlyItself), can end this system's
  // idleness: a system that looks through a camera can, one that only
  // keeps its own time cannot. Asked after such updates ran in idle
  // frames, so that only the systems it concerns are asked idle() again.
  virtual bool seesMovedObjects() const { return true; }
  // What an idle frame still does: keep the system's own time, exactly as
  // the full passes would have (fixed steps run as usual).
  virtual void idleFrame(float /*deltaTime*/, float /*unscaledDeltaTime*/) { learnNone(kIdleFrame); }

  // The phases, for the engine's walks: a phase leaves out the systems
  // known to do nothing in it (their base method ran once).
  enum Phase : unsigned {
    kFrameStart = 1,
    kAfterInput = 2,
    kFixedStep = 4,
    kAfterUpdate = 8,
    kAfterLateUpdate = 16,
    kEndOfFrame = 32,
    kIdleFrame = 64,
  };
  bool mayRun(Phase phase) const { return (ownPhases_ & phase) != 0; }

 private:
  void learnNone(Phase phase) { ownPhases_ &= ~static_cast<unsigned>(phase); }
  unsigned ownPhases_ = ~0u;  // until a base method runs, assume the system's own
};

}  // namespace s3d
