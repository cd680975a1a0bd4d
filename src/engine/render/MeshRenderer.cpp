/*
 * Gives a component its mesh by name and its colour; only "cube" itself sets fitsBoxCollider_.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/Shapes.h"

namespace s3d {

MeshRenderer::MeshRenderer(GameObject& owner, std::string_view primitive, Color color)
    : Component(owner), mesh_(primitiveMesh(primitive)), color_(color), fitsBoxCollider_(primitive == "cube") {}

}  // namespace s3d
