#include "frontend/DrawOrder.h"

#include <algorithm>

namespace frontend {

std::vector<std::size_t> nearestReachFirst(const std::vector<Sphere>& spheres, std::vector<std::size_t> which,
                                           const s3d::Mat4& view) {
  // View space looks along -z; a sphere's far point lies its radius beyond
  // its centre's depth whatever the projection.
  std::vector<float> reach(spheres.size(), 0.0f);
  for (const std::size_t i : which) reach[i] = -(view * s3d::Vec4(spheres[i].centre, 1)).z + spheres[i].radius;
  std::stable_sort(which.begin(), which.end(), [&](std::size_t a, std::size_t b) { return reach[a] < reach[b]; });
  return which;
}

}  // namespace frontend
