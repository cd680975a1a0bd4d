// The flat list the renderer draws each frame, built from a read-only walk
// of the scene's render components: which mesh, where, in which tint,
// whether it casts shadows. The meshes are the ones the scenes attached;
// the library keeps each by its key for the renderer to upload once.
#pragma once

#include "frontend/Mesh.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

struct DrawItem {
  std::string mesh;  // key into the mesh library
  s3d::Mat4 model{1};
  s3d::Vec4 tint{1, 1, 1, 1};
  bool castShadows = true;
  float glow = 0;  // 0..1: how much of the colour is drawn unlit
  std::string object;  // the scene object it was made for (the board's links: the board)
  bool receiveShadows = true;
};

// A label standing in the 3D scene, drawn facing the camera.
struct WorldLabel {
  s3d::Vec3 position;
  std::string text;
  float fontSize = 28;
  s3d::Vec4 color{1, 1, 1, 1};
};

// The meshes listed so far, by key; the renderer uploads each once.
class MeshLibrary {
 public:
  // The mesh's data (built now if it was not yet).
  const Mesh& add(const s3d::Mesh& mesh);
  const Mesh* find(const std::string& key) const;
  std::size_t size() const { return meshes_.size(); }

 private:
  std::map<std::string, s3d::Mesh, std::less<>> meshes_;
};

struct DrawList {
  std::vector<DrawItem> items;
  std::vector<WorldLabel> labels;
  Bounds sceneBounds;  // of every item, for fitting the shadow map
  bool hasBounds = false;
  // The direction towards the scene's own sun, when it has one (the first
  // active light); otherwise the renderer's sun lights it.
  s3d::Vec3 toLight{0, 1, 0};
  bool hasLight = false;
  // Where that sun says its shadows matter, when it names a reach:
  // otherwise they cover the scene's bounds.
  s3d::Vec3 shadowCentre{0, 0, 0};
  float shadowReach = 0;
};

// Walks the engine's live objects (never changing them) and lists what to
// draw this frame.
DrawList buildDrawList(MeshLibrary& library);

}  // namespace frontend
