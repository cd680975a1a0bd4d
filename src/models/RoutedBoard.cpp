/*
 * Turns a board plan into lazily built meshes for the slab and each link, all drawing on one
 * shared routing. The plan is flattened to a text key, which finds or creates its entry in a
 * process-wide table. Whichever mesh builder or routedFace call first asks that entry for routes
 * computes them, and the rest reuse the result.
 */
#include "models/RoutedBoard.h"

#include "platform/log/Log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using namespace s3d;

namespace models {
namespace {

// Four significant digits: 12.3456 becomes "12.35", so points differing only beyond that give the
// same key.
std::string pointKey(Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4g,%.4g,%.4g", v.x, v.y, v.z);
  return buffer;
}

// Plans with equal keys share one routing, so any input that changes the routes must be in here.
std::string keyOf(const BoardPlan& plan) {
  std::string key = boardTexture(plan.face)->key + "@" + pointKey(plan.eye);
  for (const LinkEnds& l : plan.links) {
    key += fmt::format(":{}{}>{}", l.ladder ? 'L' : 'S', pointKey(l.from), pointKey(l.to));
  }
  for (const NumberArea& a : plan.keepClear) key += fmt::format(":clear{:g},{:g},{:g},{:g}", a.minX, a.maxX, a.minZ, a.maxZ);
  return key;
}

// The routes of one board, made when the first of its models is drawn
// (the slab's on the thread that paints it, maybe).
struct RoutePlan {
  BoardPlan plan;
  std::once_flag once;
  BoardRoutes routes;
  const BoardRoutes& get() {
    // Threads arriving during the routing wait here until it is finished.
    std::call_once(once, [this] { routes = routeLinks(plan.face, plan.links, plan.eye, plan.keepClear); });
    return routes;
  }
};

std::shared_ptr<RoutePlan> planOf(const std::string& key, const BoardPlan& board) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<RoutePlan>> plans;
  const std::lock_guard lock(mutex);
  std::shared_ptr<RoutePlan>& plan = plans[key];
  if (!plan) {
    plan = std::make_shared<RoutePlan>();
    // Filled in under the lock, so no caller gets an entry without its plan; routing itself runs
    // later, outside the lock.
    plan->plan = board;
  }
  return plan;
}

}  // namespace

BoardFace routedFace(const BoardPlan& board) {
  BoardFace moved = board.face;
  moved.numberPlaces = planOf(keyOf(board), board)->get().numberPlaces;
  return moved;
}

RoutedBoard routedBoard(const BoardPlan& board) {
  const std::string key = keyOf(board);
  const std::shared_ptr<RoutePlan> plan = planOf(key, board);
  RoutedBoard out;
  out.slab = Mesh::lazy("board:" + key, [plan] {
    BoardFace moved = plan->plan.face;
    moved.numberPlaces = plan->get().numberPlaces;
    return boardSlab(moved);
  });
  int snakes = 0;
  for (std::size_t i = 0; i < board.links.size(); ++i) {
    const LinkEnds& link = board.links[i];
    // Only snakes advance the count: snake, ladder, snake get 0, 0, 1.
    const int colour = link.ladder ? 0 : snakes++;
    out.links.push_back(Mesh::lazy(
        fmt::format("{}:{}-{}:{}", link.ladder ? "ladder" : "snake", pointKey(link.from), pointKey(link.to), key),
        [plan, i, ladder = link.ladder, colour] {
          const LinkRoute& r = plan->get().links[i];
          return ladder ? ladderMesh(r.line.front(), r.line.back(), r.halfWidth) : snakeMesh(r.line, colour);
        }));
  }
  return out;
}

}  // namespace models
