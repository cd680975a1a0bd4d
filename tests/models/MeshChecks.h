// Checks on a solid's mesh as the renderer will see it: whether its
// triangles close it with no hole (every edge met once each way, after the
// copies a seam or a flat face makes of a corner are joined), whether they
// face outward, and whether its normals agree with them.
#pragma once

#include "platform/render/Mesh.h"

#include <glm/glm.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace meshcheck {

// The vertices' positions joined where they lie within `tolerance` of
// each other: one id per place.
inline std::vector<int> weld(const s3d::MeshData& m, float tolerance = 2e-5f) {
  const float cell = tolerance * 4;
  std::map<std::tuple<long, long, long>, std::vector<int>> cells;
  std::vector<s3d::Vec3> places;
  std::vector<int> ids;
  ids.reserve(m.vertices.size());
  for (const s3d::Vertex& v : m.vertices) {
    const s3d::Vec3 p = v.position;
    const auto key = [&](float x) { return static_cast<long>(std::floor(x / cell)); };
    int found = -1;
    for (long dx = -1; dx <= 1 && found < 0; ++dx) {
      for (long dy = -1; dy <= 1 && found < 0; ++dy) {
        for (long dz = -1; dz <= 1 && found < 0; ++dz) {
          const auto it = cells.find({key(p.x) + dx, key(p.y) + dy, key(p.z) + dz});
          if (it == cells.end()) continue;
          for (int id : it->second) {
            if (glm::length(places[static_cast<std::size_t>(id)] - p) <= tolerance) {
              found = id;
              break;
            }
          }
        }
      }
    }
    if (found < 0) {
      found = static_cast<int>(places.size());
      places.push_back(p);
      cells[{key(p.x), key(p.y), key(p.z)}].push_back(found);
    }
    ids.push_back(found);
  }
  return ids;
}

// Empty when the mesh is a closed solid wound outward whose normals agree
// with its triangles; otherwise what is wrong, in a few words.
inline std::string solidFaults(const s3d::MeshData& m) {
  std::ostringstream faults;
  if (m.indices.empty() || m.indices.size() % 3 != 0) return "no whole triangles";
  const std::vector<int> ids = weld(m);
  std::map<std::pair<int, int>, int> edges;
  double volume = 0;
  int unlike = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const std::array<std::uint32_t, 3> k = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
    const int a = ids[k[0]], b = ids[k[1]], c = ids[k[2]];
    if (a == b || b == c || a == c) continue;  // a pole's empty triangle joins nothing
    edges[{a, b}] += 1;
    edges[{b, c}] += 1;
    edges[{c, a}] += 1;
    const s3d::Vec3 p = m.vertices[k[0]].position, q = m.vertices[k[1]].position, r = m.vertices[k[2]].position;
    volume += glm::dot(p, glm::cross(q, r)) / 6.0;
    const s3d::Vec3 face = glm::cross(q - p, r - p);
    if (glm::length(face) < 1e-9f) continue;  // too small to say which way it faces
    for (std::uint32_t i : k) {
      if (glm::dot(glm::normalize(face), m.vertices[i].normal) <= 0) ++unlike;
    }
  }
  int open = 0;
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (back == edges.end() || back->second != count) ++open;
  }
  if (open > 0) faults << open << " edges without their twin; ";
  if (volume <= 0) faults << "wound inward (volume " << volume << "); ";
  if (unlike > 0) faults << unlike << " normals against their triangles; ";
  return faults.str();
}

}  // namespace meshcheck
