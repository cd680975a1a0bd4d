// The forward renderer: one directional light with a shadow map (filtered
// edges), a sky gradient behind everything, lit opaque meshes with vertex
// colours and a tint, textured meshes with their pictures, and development
// lines on top.
// Every GL call of the 3D view lives in Renderer.cpp.
#pragma once

#include "frontend/DrawList.h"
#include "frontend/RenderCounters.h"
#include "platform/debug/DebugDraw.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

struct Camera3D {
  s3d::Mat4 view{1};
  s3d::Mat4 projection{1};
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts painting the mesh's picture, if it has one, on another thread;
  // needs no GL context, so it can run while the window is made. init()
  // waits for it and uploads it.
  void prepaint(const s3d::Mesh& mesh);
  // Compiles the shaders and makes the shadow map; false (with the log
  // printed once) when the GL context cannot run them.
  bool init();
  // Draws the list into the default framebuffer of the given size.
  void draw(const DrawList& list, const MeshLibrary& library, const Camera3D& camera, int width, int height,
            const std::vector<s3d::DebugLine>& lines);
  // Forgets the uploaded meshes (a scene load brings new ones).
  void releaseMeshes();
  std::size_t uploadedMeshes() const;
  // How many times the shadow map has been drawn (it is kept while nothing
  // that casts a shadow moves).
  std::size_t shadowPasses() const;
  // How many times the map of the casters that stood still was drawn (a
  // frame where only some move copies it and draws just those).
  std::size_t stillShadowPasses() const;
  RenderCounters counters() const;
  // The shadow map's size: fitted to the light's box around the scene.
  int shadowMapWidth() const;
  int shadowMapHeight() const;

  // The renderer's sun, for scenes without a light of their own: the
  // direction towards it.
  static s3d::Vec3 lightDirection();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
