// What the eight characters are built with: a figure's joints and the
// solids fixed to each, placed by small matrices, and the shared skeleton
// of the upright ones. Each character's own builder dresses it.
#pragma once

#include "platform/math/MatrixTransform.h"
#include "platform/render/Figure.h"
#include "platform/render/Shapes.h"

#include <cstddef>
#include <vector>

namespace models::figure {

using s3d::Mat4;
using s3d::MeshData;
using s3d::Vec2;
using s3d::Vec3;
using s3d::Vec4;

inline Mat4 at(Vec3 p) { return glm::translate(Mat4(1), p); }
inline Mat4 at(Vec3 p, Vec3 scale) { return glm::scale(glm::translate(Mat4(1), p), scale); }
inline Mat4 rotX(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(1, 0, 0)); }
inline Mat4 rotY(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 1, 0)); }
inline Mat4 rotZ(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 0, 1)); }

// A ball stretched to three radii, as mesh data placed at `centre`.
inline MeshData ellipsoid(Vec3 centre, Vec3 radii, Vec4 color, int slices = 16, int stacks = 10) {
  MeshData m;
  m.append(s3d::sphere(1, color, slices, stacks), at(centre, radii));
  return m;
}
inline MeshData ball(Vec3 centre, float radius, Vec4 color, int slices = 12, int stacks = 8) {
  return ellipsoid(centre, Vec3(radius), color, slices, stacks);
}
// A cone with round shading from a base of `radius` to its point, along +y.
inline MeshData spike(float radius, float height, Vec4 color, int slices = 10) {
  return s3d::lathe({{radius, 0}, {0, height}}, color, slices);
}

struct Builder {
  s3d::Figure f;
  std::vector<MeshData> parts;  // by joint, until the figure is done
  int joint(int parent, Vec3 offset, s3d::JointRole role, float phase = 0, float side = 1) {
    f.joints.push_back({parent, offset, role, phase, side});
    parts.emplace_back();
    return static_cast<int>(f.joints.size()) - 1;
  }
  void add(int j, const MeshData& mesh, const Mat4& place = Mat4(1)) {
    parts[static_cast<std::size_t>(j)].append(mesh, place);
  }
  s3d::Joint& jointAt(int j) { return f.joints[static_cast<std::size_t>(j)]; }
};

// The colours and build of an upright figure's plain skeleton.
struct HumanLook {
  Vec4 skin, torso, sleeves, hands, legs, feet;
  float bulk = 1;     // of the torso's width and the limbs' thickness
  bool head = true;   // a plain ball for a head (a helmet replaces it)
};

struct Humanoid {
  int root, body, head, armL, armR, legL, legR;
  float bulk;
  // Where the hand's middle sits on an arm, and a foot's sole under a leg,
  // in those joints' own axes; where the head sits on the body.
  static constexpr Vec3 kHand{0, -0.2f, 0};
  static constexpr float kSole = -0.3f;
  static constexpr float kShoulders = 0.24f;
};

Humanoid humanoid(Builder& b, const HumanLook& look);

// The characters' own builders, one per character.
Builder knight();
Builder barbarian();
Builder scifiMan();
Builder mummy();
Builder minotaur();
Builder bird();
Builder spider();
Builder horse();

}  // namespace models::figure
