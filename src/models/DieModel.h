// The die: a rounded ivory cube with the pips of each face its markers name.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Mesh.h"

#include <vector>

namespace models {

// A face of the die: the value and the outward normal in the die's own axes.
struct DieFace {
  int value = 0;
  s3d::Vec3 normal{0, 1, 0};
};

// The face a marker at this point (in the die's own axes, just inside a
// face) stands for: the axis it lies along is that face's normal.
DieFace faceOfMarker(int value, s3d::Vec3 localPosition);

// Where the pips of a value sit on a face, in face units (-1..1 both ways).
std::vector<s3d::Vec2> pipLayout(int value);
// The pips' colour; nothing else on the die is that dark.
inline const s3d::Vec4 kPipColour{0x1A / 255.0f, 0x1A / 255.0f, 0x1A / 255.0f, 1};
// A rounded ivory cube of edge `size` with the pips of each face.
s3d::MeshData dieMesh(float size, const std::vector<DieFace>& faces);
// The same as a mesh to attach, keyed by its size and faces.
s3d::Mesh dieModel(float size, const std::vector<DieFace>& faces);

}  // namespace models
