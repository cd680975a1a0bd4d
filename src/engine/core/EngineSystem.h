// A subsystem that the engine drives at fixed points of the frame (physics,
// pointer callbacks, the user-interface event system, animation, audio).
// Systems register once; the engine calls them in the frame order written
// down in Engine.h, ordered by priority within a phase.
#pragma once

namespace s3d {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // After the input of the frame has been applied and pending starts have run.
  virtual void afterInput() {}
  // One fixed step of game time, after the scripts' fixedUpdate.
  virtual void fixedStep(float /*step*/) {}
  // After update, scheduled calls and routines, before lateUpdate.
  virtual void afterUpdate(float /*deltaTime*/) {}
  // After lateUpdate and the GUI pass, before destroys are flushed.
  virtual void endOfFrame(float /*unscaledDeltaTime*/) {}
  // Back to the state of a fresh process (tests call Engine::reset).
  virtual void reset() {}
};

}  // namespace s3d
