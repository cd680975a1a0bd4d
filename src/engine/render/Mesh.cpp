/*
 * Shares meshes by key, builds their data on first use, and offers the helpers that builders fill
 * that data with. Mesh::lazy only records the build function; the first call of data() runs it,
 * and every Mesh with the same key then reads the same result. The append, triangle and quad
 * helpers add vertices at the end and offset their indices to match.
 */
#include "platform/render/Mesh.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <limits>
#include <map>
#include <mutex>

namespace s3d {

struct Mesh::Source {
  std::string key;
  std::function<MeshData()> build;
  std::once_flag built;
  MeshData data;
};

namespace {

// Every mesh made, by key, for the process's life: a scene loaded again
// finds its meshes already built.
std::mutex registryGuard;
std::map<std::string, std::shared_ptr<void>, std::less<>>& registry() {
  static std::map<std::string, std::shared_ptr<void>, std::less<>> sources;
  return sources;
}

const MeshData kNoData;
const std::string kNoKey;

}  // namespace

Mesh Mesh::lazy(const std::string& key, std::function<MeshData()> build) {
  // Held across lookup and insertion, so two threads asking for a new key get one source. The
  // build function does not run under this lock. For a known key the new `build` is dropped, so a
  // key must stand for one shape.
  const std::lock_guard lock(registryGuard);
  auto& sources = registry();
  if (const auto it = sources.find(key); it != sources.end()) return Mesh(std::static_pointer_cast<Source>(it->second));
  auto source = std::make_shared<Source>();
  source->key = key;
  source->build = std::move(build);
  sources.emplace(key, source);
  return Mesh(std::move(source));
}

const std::string& Mesh::key() const { return source_ ? source_->key : kNoKey; }

const MeshData& Mesh::data() const {
  if (!source_) return kNoData;
  Source& s = *source_;
  // Threads arriving during the build wait for it. If the build throws, the next call tries again.
  // Clearing the function afterwards frees what it captured.
  std::call_once(s.built, [&s] {
    if (s.build) s.data = s.build();
    s.build = nullptr;
  });
  return s.data;
}

Bounds MeshData::bounds() const {
  if (vertices.empty()) return {};
  Bounds b{Vec3(std::numeric_limits<float>::max()), Vec3(std::numeric_limits<float>::lowest())};
  for (const Vertex& v : vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

void MeshData::append(const MeshData& other, const Mat4& transform) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling: doubling x turns the
  // direction (1, 1, 0) into (0.5, 1, 0). It needs an invertible transform.
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
  // `other` must not be this same object, because the vertices grow while they are being read.
  for (Vertex v : other.vertices) {
    v.position = Vec3(transform * Vec4(v.position, 1));
    const Vec3 n = normalMatrix * v.normal;
    v.normal = glm::length(n) > 0 ? glm::normalize(n) : n;
    vertices.push_back(v);
  }
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

// The corners must not lie on one line, since the normal comes from their cross product.
void MeshData::triangle(Vec3 a, Vec3 b, Vec3 c, Vec4 color) {
  const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({a, n, color, {}});
  vertices.push_back({b, n, color, {}});
  vertices.push_back({c, n, color, {}});
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

// The normal comes from a, b and c alone, so d should lie in their plane. The quad is split along
// a to c.
void MeshData::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 color) {
  const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({a, n, color, {0, 0}});
  vertices.push_back({b, n, color, {1, 0}});
  vertices.push_back({c, n, color, {1, 1}});
  vertices.push_back({d, n, color, {0, 1}});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace s3d
