// The order the opaque items go to the rasteriser in. On a CPU rasteriser
// a pixel the depth test turns away before it is shaded costs little, one
// shaded and then covered costs all of it: so what lies on a surface goes
// before the surface, and nearer things before farther ones.
#pragma once

#include "frontend/ViewVolume.h"

#include <cstddef>
#include <vector>

namespace frontend {

// The indices of `which` (into `spheres`) ordered by how far along the
// view their spheres reach, nearest first: a sphere wholly inside another
// comes before it from every side, so the ladders and tokens lying on the
// board go before the board and the board before the table it stands on.
// Equal reaches keep the order they were given in.
std::vector<std::size_t> nearestReachFirst(const std::vector<Sphere>& spheres, std::vector<std::size_t> which,
                                           const s3d::Mat4& view);

}  // namespace frontend
