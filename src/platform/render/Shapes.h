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

// Smooth solids, for models seen close up: each is closed, wound outward,
// with normals that follow its curve, so that outlines read as round and
// the shading has no facets.

// A solid of revolution about the y axis through (radius, height) points
// from bottom to top. A point given twice makes a crease there; an end whose
// radius is not 0 is closed by a flat disc.
MeshData lathe(const std::vector<Vec2>& profile, Vec4 color, int slices = 20);
// From `from` to `to`: a ball of `radiusFrom` round one end, one of
// `radiusTo` round the other, and the cone that touches both.
MeshData capsule(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec4 color, int slices = 16);
// A box of `size`, centred, with its edges and corners rounded by `radius`
// (each quarter round in 2 x `arcSteps` steps).
MeshData bevelledBox(Vec3 size, float radius, Vec4 color, int arcSteps = 2);
// A ring about the y axis: `radius` to the middle of its tube, which is
// `thickness` thick in radius.
MeshData torus(float radius, float thickness, Vec4 color, int segments = 24, int sides = 8);
// A tube through the points with one radius per point, each end closed by
// a half ball (nothing where its radius is 0).
MeshData roundTube(const std::vector<Vec3>& points, const std::vector<float>& radii, Vec4 color, int sides = 12);
// A flat piece: a convex outline, counter-clockwise in the xy plane, made
// `depth` thick along z about z = 0, its rim rounded by `bevel`. Corners
// sharper than about 40 degrees stay sharp.
MeshData slab(const std::vector<Vec2>& outline, float depth, Vec4 color, float bevel = 0);

// The white unit primitives a MeshRenderer may be made with by name:
// "cube", "sphere", "cylinder" (two units tall), "capsule", "plane" and
// "quad" (ten units square). Any other name is logged once and gives the cube.
Mesh primitiveMesh(std::string_view name);

}  // namespace s3d
