/*
 * Prepares a mesh for each link and one for the plates of lifted numbers, without routing anything
 * up front. linkModels copies its inputs into a plan that all the meshes' callbacks share, so
 * whichever is built first triggers the routing and the others reuse it. liftedNumbers builds the
 * plates and maps the board's own texture onto them.
 */
#include "models/LinkModels.h"

#include "platform/log/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

using namespace s3d;

namespace models {
namespace {

std::string format(Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4g,%.4g,%.4g", v.x, v.y, v.z);
  return buffer;
}

}  // namespace

MeshData liftedNumbers(const BoardFace& face, const std::vector<int>& boxes, float height, Vec3 eye) {
  MeshData m;
  const float halo = 0.05f;
  for (int box : boxes) {
    // Box numbers count from 1; one outside the board is skipped.
    if (box < 1 || box > static_cast<int>(face.boxes.size())) continue;
    const NumberArea a = numberArea(face, box);
    // Each corner where the eye sees the painted corner under it, so that
    // the overview shows the number where it is painted.
    auto lifted = [&](float x, float z) {
      const Vec3 q{x, 0, z};
      // Slides the corner along the line from the eye to the painted point until it reaches
      // `height`, so the eye must be above that height. With the eye at (0, 10, 0) and height 0.5,
      // the factor is 0.95 and x = 4 becomes 3.8.
      Vec3 p = eye + (q - eye) * ((eye.y - height) / eye.y);
      p.y = height;
      return p;
    };
    const float x0 = a.minX - halo, x1 = a.maxX + halo, z0 = a.minZ - halo, z1 = a.maxZ + halo;
    const std::size_t first = m.vertices.size();
    m.quad(lifted(x0, z1), lifted(x1, z1), lifted(x1, z0), lifted(x0, z0), Vec4(1));
    // Same corner order as in the quad call, as the loop pairs them by index. The texture
    // coordinates come from the painted corners, not the lifted ones, so the plate shows just that
    // patch of the board.
    const float corners[4][2] = {{x0, z1}, {x1, z1}, {x1, z0}, {x0, z0}};
    for (std::size_t i = 0; i < 4; ++i) {
      m.vertices[first + i].uv = {(corners[i][0] - face.minX) / (face.maxX - face.minX),
                                  (face.maxZ - corners[i][1]) / (face.maxZ - face.minZ)};
    }
  }
  if (!m.vertices.empty()) m.texture = boardTexture(face);
  return m;
}

namespace {

std::string keyOf(Vec3 eye, const std::vector<LinkEnds>& links) {
  std::string key = format(eye);
  for (const LinkEnds& l : links) key += fmt::format(":{}{}>{}", l.ladder ? 'L' : 'S', format(l.from), format(l.to));
  return key;
}

// The routes of one board, made when the first of its models is drawn.
struct RoutePlan {
  BoardFace face;
  std::vector<LinkEnds> links;
  Vec3 eye;
  // Lets get() be called from several threads: one routes while the others wait.
  std::once_flag once;
  std::vector<LinkRoute> routes;
  const std::vector<LinkRoute>& get() {
    std::call_once(once, [this] { routes = routeLinks(face, links, eye); });
    return routes;
  }
};

}  // namespace

LinkModels linkModels(const BoardFace& face, const std::vector<LinkEnds>& links, Vec3 eye) {
  auto plan = std::make_shared<RoutePlan>();
  plan->face = face;
  plan->links = links;
  plan->eye = eye;
  // Links are routed together, so each model's key holds the eye and every link, not just its own
  // ends.
  const std::string key = boardTexture(face)->key + "@" + keyOf(eye, links);
  LinkModels out;
  int snakes = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const bool ladder = links[i].ladder;
    // Counts snakes only: for ladder, snake, ladder, snake the snakes get 0 and 1.
    const int colour = ladder ? 0 : snakes++;
    out.links.push_back(Mesh::lazy(fmt::format("{}:{}-{}:{}", ladder ? "ladder" : "snake", format(links[i].from),
                                               format(links[i].to), key),
                                   [plan, i, ladder, colour] {
                                     const LinkRoute& r = plan->get()[i];
                                     return ladder ? ladderMesh(r.line.front(), r.line.back()) : snakeMesh(r.line, colour);
                                   }));
  }
  out.liftedNumbers = Mesh::lazy("liftedNumbers:" + key, [plan] {
    std::vector<int> boxes;
    for (const LinkRoute& r : plan->get()) boxes.insert(boxes.end(), r.covered.begin(), r.covered.end());
    return liftedNumbers(plan->face, boxes, kLiftedNumberHeight, plan->eye);
  });
  return out;
}

}  // namespace models
