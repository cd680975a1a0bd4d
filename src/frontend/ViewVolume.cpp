#include "frontend/ViewVolume.h"

#include <algorithm>
#include <cmath>

using s3d::Mat4;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {

Sphere boundingSphere(const Bounds& local, const Mat4& model) {
  const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  return {Vec3(model * Vec4(local.center(), 1)), glm::length(local.size()) * 0.5f * scale};
}

ViewVolume::ViewVolume(const Mat4& m) {
  // Each plane is the fourth row of the matrix plus or minus one of the
  // others: -w <= x, y, z <= w in clip space.
  const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes_ = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
  for (Vec4& plane : planes_) {
    const float length = glm::length(Vec3(plane));
    // A degenerate plane (no projection at all) keeps everything.
    plane = length > 0 ? plane / length : Vec4(0, 0, 0, 1);
  }
}

bool ViewVolume::mayContain(const Sphere& sphere) const {
  return std::all_of(planes_.begin(), planes_.end(), [&](const Vec4& plane) {
    return glm::dot(Vec3(plane), sphere.centre) + plane.w >= -sphere.radius;
  });
}

}  // namespace frontend
