// A posable model: joints in a hierarchy, each with solid parts fixed to it,
// and how its animator's state reads as a motion. The renderer poses the
// joints each frame from that motion (procedural walk cycles, wing beats,
// a jump); a MeshRenderer holding a figure draws it instead of a mesh.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Mesh.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace s3d {

class Animator;

// What a figure is doing.
enum class Motion { Idle, Walk, Run, CrippledWalk, Dance, Jump, Closing, PointerOver, HeadShake, Open, Close };

// What the renderer knows of an object's animation when it poses it.
struct MotionCue {
  std::string_view state;  // the animator's state, or the legacy animation's clip
  std::string_view clip;   // the state's clip, empty for a legacy animation
  const Animator* animator = nullptr;
};

enum class JointRole { Root, Body, Head, ArmLeft, ArmRight, LegLeft, LegRight, Wing, SpiderLeg, Tail, FrontLeg, BackLeg };
struct Joint {
  int parent = -1;
  Vec3 offset{0, 0, 0};  // from the parent joint
  JointRole role = JointRole::Body;
  float phase = 0;  // of the step cycle, for legs that step in turn
  float side = 1;   // +1 left, -1 right
  float restPitch = 0;   // degrees an arm is held forward (negative) at rest
  float swingScale = 1;  // of the usual arm swing while walking
};

struct Figure {
  std::string name;
  std::vector<Joint> joints;
  std::vector<Mesh> parts;  // one mesh per joint, in the joint's own axes (may be empty)
  float height = 0;
  // The motion an animation cue shows; Idle when unset.
  std::function<Motion(const MotionCue&)> motionOf;
};

// How a figure stands this frame: its motion, how long it has shown it,
// unscaled seconds for breathing, and its walk speed.
struct Pose {
  Motion motion = Motion::Idle;
  float time = 0;     // seconds in the state
  float phase = 0;    // unscaled seconds, for breathing
  float speed = 1;    // walk cycles per second
  bool pointerOver = false;
};

// Every joint's matrix (figure space) for a pose.
std::vector<Mat4> poseFigure(const Figure& figure, const Pose& pose);
// The highest point of any part standing still.
float restingHeight(const Figure& figure);

}  // namespace s3d
