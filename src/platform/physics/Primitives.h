// Ready-made objects: primitives with a mesh and a matching collider.
#pragma once

#include <string>

namespace s3d {

class GameObject;
class Transform;

// A unit cube: a MeshRenderer drawing "cube" and a 1 × 1 × 1 BoxCollider.
GameObject& createPrimitiveCube(std::string name = "Cube", Transform* parent = nullptr);

}  // namespace s3d
