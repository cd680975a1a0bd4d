// The renderer's names for the engine's mesh data (platform/render/Mesh.h)
// and primitive shapes: the window draws what the render components hold.
#pragma once

#include "platform/render/Mesh.h"
#include "platform/render/Shapes.h"

namespace frontend {

using Mesh = s3d::MeshData;
using s3d::Bounds;
using s3d::Vertex;
using s3d::box;
using s3d::hexColor;
using s3d::toVec4;

}  // namespace frontend
