// A mesh as plain data (positions, normals, per-vertex colours, texture
// coordinates, triangle indices, and the picture its textured parts show),
// and the shared handle a MeshRenderer holds. A handle's data is built on
// first use, so a headless run that never draws never pays for it; handles
// made with the same key share one build for the whole process.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Picture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace s3d {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec4 color{1, 1, 1, 1};
  Vec2 uv{0, 0};
};

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 size() const { return max - min; }
  Vec3 center() const { return (min + max) * 0.5f; }
};

// What colours a textured mesh: painted once, when it is first drawn.
struct Texture {
  std::string key;  // one texture per key
  std::function<Picture()> paint;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  // Vertices with a uv inside 0..1 show this picture; the rest keep their
  // own colour (uv -1 marks them).
  std::shared_ptr<const Texture> texture;

  std::size_t triangleCount() const { return indices.size() / 3; }
  Bounds bounds() const;
  // Appends another mesh moved by a matrix (normals follow).
  void append(const MeshData& other, const Mat4& transform = Mat4(1));
  // Appends a triangle or a quad of new vertices with one flat normal.
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec4 color);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 color);
};

class Mesh {
 public:
  Mesh() = default;  // no mesh: nothing is drawn
  // The mesh of this key, built by `build` the first time anyone asks for
  // its data. A key already made keeps its first builder: a key names one
  // shape, so make it from every input the shape depends on.
  static Mesh lazy(const std::string& key, std::function<MeshData()> build);

  explicit operator bool() const { return source_ != nullptr; }
  // Empty for no mesh.
  const std::string& key() const;
  // Builds the data on the first call; empty data for no mesh.
  const MeshData& data() const;
  friend bool operator==(const Mesh& a, const Mesh& b) { return a.source_ == b.source_; }

 private:
  struct Source;
  explicit Mesh(std::shared_ptr<Source> source) : source_(std::move(source)) {}
  std::shared_ptr<Source> source_;
};

}  // namespace s3d
