/*
 * Builds the die as a single mesh, from the values and outward normals of its faces. faceOfMarker
 * yields such a face from a marker's position; dieMesh stamps each listed face's pips onto a
 * rounded cube, and dieModel defers that work behind a keyed mesh. A face missing from the list
 * stays blank.
 */
#include "models/DieModel.h"

#include "platform/log/Log.h"
#include "platform/render/Shapes.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace s3d;

namespace models {
namespace {

// Two unit vectors spanning a face with normal n; fixed per axis so the
// pips of 2, 3 and 6 always lie the same way.
void faceAxes(Vec3 n, Vec3& u, Vec3& v) {
  if (std::abs(n.y) > 0.5f) {
    u = {1, 0, 0};
    v = {0, 0, 1};
  } else if (std::abs(n.x) > 0.5f) {
    u = {0, 0, 1};
    v = {0, 1, 0};
  } else {
    u = {1, 0, 0};
    v = {0, 1, 0};
  }
}

std::string keyText(Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4g,%.4g,%.4g", v.x, v.y, v.z);
  return buffer;
}

}  // namespace

// The largest component picks the axis and its sign the side: (0.1, -0.45, 0.2) gives (0, -1, 0).
// Ties go to x, then y.
DieFace faceOfMarker(int value, Vec3 p) {
  const Vec3 a = glm::abs(p);
  Vec3 n(0);
  if (a.x >= a.y && a.x >= a.z) n.x = p.x >= 0 ? 1.0f : -1.0f;
  else if (a.y >= a.z) n.y = p.y >= 0 ? 1.0f : -1.0f;
  else n.z = p.z >= 0 ? 1.0f : -1.0f;
  return {value, n};
}

std::vector<Vec2> pipLayout(int value) {
  const float a = 1.0f;
  switch (value) {
    case 1: return {{0, 0}};
    case 2: return {{-a, -a}, {a, a}};
    case 3: return {{-a, -a}, {0, 0}, {a, a}};
    case 4: return {{-a, -a}, {a, -a}, {-a, a}, {a, a}};
    case 5: return {{-a, -a}, {a, -a}, {0, 0}, {-a, a}, {a, a}};
    case 6: return {{-a, -a}, {a, -a}, {-a, 0}, {a, 0}, {-a, a}, {a, a}};
    default: return {};
  }
}

MeshData dieMesh(float size, const std::vector<DieFace>& faces) {
  const float half = size / 2;
  MeshData m = roundedBox(size, size * 0.12f, hexColor(0xFFF8E7), 6);
  const MeshData pip = disc(size * 0.085f, kPipColour, 14);
  for (const DieFace& f : faces) {
    const Vec3 n = glm::normalize(f.normal);
    Vec3 u, v;
    faceAxes(n, u, v);
    // The disc faces +y; turn it so that it faces n.
    Mat4 orient(1);
    // With this order of the cross product, u, n, w form a right-handed set for either sign of n,
    // so the disc is rotated, not mirrored.
    const Vec3 w = glm::cross(u, n);
    orient[0] = Vec4(u, 0);
    orient[1] = Vec4(n, 0);
    orient[2] = Vec4(w, 0);
    for (const Vec2& p : pipLayout(f.value)) {
      // The small lift keeps the pip from lying in the face's own plane. For size 1, pips sit
      // 0.504 out and up to 0.26 from the middle.
      const Vec3 centre = n * (half + size * 0.004f) + (u * p.x + v * p.y) * (half * 0.52f);
      Mat4 place = orient;
      place[3] = Vec4(centre, 1);
      m.append(pip, place);
    }
  }
  return m;
}

Mesh dieModel(float size, const std::vector<DieFace>& faces) {
  std::string key = fmt::format("die:{}", keyText(Vec3(size)));
  for (const DieFace& f : faces) key += fmt::format(":{}@{}", f.value, keyText(f.normal));
  return Mesh::lazy(key, [size, faces] { return dieMesh(size, faces); });
}

}  // namespace models
