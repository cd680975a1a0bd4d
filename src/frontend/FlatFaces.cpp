/*
 * Compares the corner normals of each triangle exactly and stops at the first difference; a mesh
 * without triangles counts as flat.
 */
#include "frontend/FlatFaces.h"

namespace frontend {

bool hasFlatFaces(const Mesh& mesh) {
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const s3d::Vec3& n = mesh.vertices[mesh.indices[i]].normal;
    if (mesh.vertices[mesh.indices[i + 1]].normal != n || mesh.vertices[mesh.indices[i + 2]].normal != n) return false;
  }
  return true;
}

}  // namespace frontend
