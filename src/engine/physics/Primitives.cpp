/*
 * Makes a cube that is drawn and can be hit, but has no rigid body of its own.
 */
#include "platform/physics/Primitives.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace s3d {

GameObject& createPrimitiveCube(std::string name, Transform* parent) {
  GameObject& cube = createObject(std::move(name), parent);
  cube.addComponent<MeshRenderer>("cube");
  cube.addComponent<BoxCollider>();
  return cube;
}

}  // namespace s3d
