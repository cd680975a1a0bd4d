// The procedural models besides the board: the die with its pips on the
// faces its markers name, the eight characters as small hierarchies of
// simple solids posed by their animator's state, and the snake-bite burst.
#pragma once

#include "frontend/Mesh.h"

#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// A face of the die as its marker says: the value and the outward normal in
// the die's own axes.
struct DieFace {
  int value = 0;
  s3d::Vec3 normal{0, 1, 0};
};

// Where the pips of a value sit on a face, in face units (-1..1 both ways).
std::vector<s3d::Vec2> pipLayout(int value);
// The pips' colour; nothing else on the die is that dark.
inline const s3d::Vec4 kPipColour{0x1A / 255.0f, 0x1A / 255.0f, 0x1A / 255.0f, 1};
// A rounded ivory cube of edge `size` with the pips of each face.
Mesh dieMesh(float size, const std::vector<DieFace>& faces);

// What a figure is doing, read from its animator.
enum class Motion { Idle, Walk, Run, CrippledWalk, Dance, Jump, Closing, PointerOver, HeadShake, Open, Close };
// The motion named by an animator state and its clip (case ignored).
Motion motionFromState(std::string_view state, std::string_view clip);

struct Pose {
  Motion motion = Motion::Idle;
  float time = 0;        // seconds in the state
  float phase = 0;       // unscaled seconds, for breathing
  float speed = 1;       // walk cycles per second
  bool pointerOver = false;
};

// A figure: joints in a hierarchy, each with solid parts fixed to it.
enum class JointRole { Root, Body, Head, ArmLeft, ArmRight, LegLeft, LegRight, Wing, SpiderLeg, Tail, FrontLeg, BackLeg };
struct Joint {
  int parent = -1;
  s3d::Vec3 offset{0, 0, 0};  // from the parent joint
  JointRole role = JointRole::Body;
  float phase = 0;  // of the step cycle, for legs that step in turn
  float side = 1;   // +1 left, -1 right
};
struct Figure {
  std::string name;
  std::vector<Joint> joints;
  std::vector<Mesh> parts;  // one mesh per joint, in the joint's own axes
  float height = 0;
};

// The figure of a character by its name ("KnighChar", ..., "Horse");
// nullptr for a name that is none of the eight.
const Figure* figureOf(std::string_view character);
// The eight names in the order of the characters' values.
const std::vector<std::string>& characterNames();
// Every joint's matrix (figure space) for a pose.
std::vector<s3d::Mat4> poseFigure(const Figure& figure, const Pose& pose);

// The burst shown while a snake bites.
Mesh biteBurst(s3d::Vec4 color);

}  // namespace frontend
