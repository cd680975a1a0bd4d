#include "models/StageFloor.h"

#include "platform/math/MatrixTransform.h"
#include "platform/render/Shapes.h"

#include <string>

namespace models {
namespace {

// One mesh per shape and size.
std::string keyOf(const char* shape, float radius) { return std::string(shape).append(":").append(std::to_string(radius)); }

}  // namespace

s3d::Mesh stageFloorModel(float radius) {
  return s3d::Mesh::lazy(keyOf("stageFloor", radius), [radius] {
    // Far out its rim is the horizon: enough sides that it reads as a curve.
    s3d::MeshData m;
    const float thickness = radius * 0.01f;
    m.append(s3d::cylinder(radius, thickness, s3d::hexColor(0xC9A66B), 128),
             glm::translate(s3d::Mat4(1), s3d::Vec3(0, -thickness, 0)));
    return m;
  });
}

s3d::Mesh stageMatModel(float radius) {
  return s3d::Mesh::lazy(keyOf("stageMat", radius), [radius] {
    // Cream with a dark wooden rim, raised a little, so that it reads as a
    // stage rather than a stain on the floor.
    const float lift = radius * 0.012f;
    s3d::MeshData m;
    m.append(s3d::lathe({{radius, -lift}, {radius, lift * 0.4f}, {radius * 0.97f, lift}}, s3d::hexColor(0x6B4226), 96));
    m.append(s3d::lathe({{radius * 0.94f, -lift}, {radius * 0.94f, lift * 1.05f}}, s3d::hexColor(0xF6E7C1), 96));
    return m;
  });
}

}  // namespace models
