// What can be seen through a projection (the camera's view, the light's
// box): six planes taken from its matrix, and a conservative test of a
// sphere against them, so that the renderer passes over what lies wholly
// outside instead of sending it through a rasteriser that clips it away.
#pragma once

#include "frontend/Mesh.h"

#include <array>

namespace frontend {

struct Sphere {
  s3d::Vec3 centre{0};
  float radius = 0;
};

// The sphere around a mesh's box, moved and scaled by a model matrix (the
// radius grows with the largest scale of its axes, so it still holds the box).
Sphere boundingSphere(const Bounds& local, const s3d::Mat4& model);

class ViewVolume {
 public:
  // The volume that `projection` (times its view) maps into clip space.
  explicit ViewVolume(const s3d::Mat4& viewProjection);
  // False only when every point of the sphere lies outside one plane; a
  // sphere near a corner may be kept though it is not seen.
  bool mayContain(const Sphere& sphere) const;

 private:
  std::array<s3d::Vec4, 6> planes_{};  // inside where dot(plane, (p, 1)) >= 0; normals of unit length
};

}  // namespace frontend
