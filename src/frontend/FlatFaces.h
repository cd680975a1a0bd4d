// Whether a mesh is made of flat faces: each triangle's corners carry one
// normal, so its light is the same at every pixel of it (boxes, the board,
// the table; not the rounded and smooth solids). The renderer lights such
// a mesh once a corner instead of once a pixel.
#pragma once

#include "frontend/Mesh.h"

namespace frontend {

bool hasFlatFaces(const Mesh& mesh);

}  // namespace frontend
