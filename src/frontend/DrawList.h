// The flat list the renderer draws each frame, built from a read-only walk
// of the scene: which mesh, where, in which tint, whether it casts shadows.
// Meshes are named by a key and built once on first use from the same data
// the game reads (the board table, the die's face markers, the characters).
#pragma once

#include "frontend/Mesh.h"

#include <functional>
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
};

// A label standing in the 3D scene, drawn facing the camera.
struct WorldLabel {
  s3d::Vec3 position;
  std::string text;
  float fontSize = 28;
  s3d::Vec4 color{1, 1, 1, 1};
};

// Meshes by key, built on first use and kept; the renderer uploads each once.
class MeshLibrary {
 public:
  const Mesh& get(const std::string& key, const std::function<Mesh()>& build);
  const Mesh* find(const std::string& key) const;
  std::size_t size() const { return meshes_.size(); }
  // Every key, for the renderer to notice new ones.
  const std::map<std::string, std::unique_ptr<Mesh>>& all() const { return meshes_; }

 private:
  std::map<std::string, std::unique_ptr<Mesh>> meshes_;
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
};

// Walks the engine's live objects (never changing them) and lists what to
// draw this frame.
DrawList buildDrawList(MeshLibrary& library);

}  // namespace frontend
