// Primitive solids as mesh data, centred on the origin unless said
// otherwise, for the models built from them, and the engine's own
// primitive meshes by name.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Mesh.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace s3d {

// sRGB hex (0xRRGGBB) to a display colour in [0, 1].
Vec4 hexColor(std::uint32_t rgb, float alpha = 1);
Vec4 toVec4(Color c);

MeshData box(Vec3 size, Vec4 color);
// A cube of edge `size` with its edges rounded by `radius` (subdivided
// faces pushed onto the rounded shape).
MeshData roundedBox(float size, float radius, Vec4 color, int divisions = 6);
MeshData sphere(float radius, Vec4 color, int slices = 16, int stacks = 10);
// Along +y from y = 0 to y = height.
MeshData cylinder(float radius, float height, Vec4 color, int slices = 14);
MeshData cone(float radius, float height, Vec4 color, int slices = 14);
// A flat disc facing +y.
MeshData disc(float radius, Vec4 color, int slices = 16);
// A tube through the points with one radius per point, closed at the ends.
MeshData tube(const std::vector<Vec3>& points, const std::vector<float>& radii, const std::vector<Vec4>& colors,
              int sides = 10);
// A cylinder between two points.
MeshData rod(Vec3 from, Vec3 to, float radius, Vec4 color, int slices = 8);

// The white unit primitives a MeshRenderer may be made with by name:
// "cube", "sphere", "cylinder" (two units tall), "capsule", "plane" and
// "quad" (ten units square). Any other name is logged once and gives the cube.
Mesh primitiveMesh(std::string_view name);

}  // namespace s3d
