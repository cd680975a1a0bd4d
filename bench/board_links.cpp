// Routing the board's ladders and snakes, as the first frame that draws
// the board does once, and the models' meshes made from the routes.
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "models/RoutedBoard.h"
#include "scenes/BoardLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace s3d;

models::BoardFace face() {
  namespace layout = scenes::board;
  models::BoardFace f{layout::kBoardMinX, layout::kBoardMaxX, layout::kBoardMinZ, layout::kBoardMaxZ,
                      layout::kBoardThickness, boardModel::positionOf(0), {}, {}};
  // Box 0 went in separately above, so the list starts at box 1 and box n sits at index n - 1.
  for (int box = 1; box <= boardModel::kLastBox; ++box) f.boxes.push_back(boardModel::positionOf(box));
  return f;
}

std::vector<models::LinkEnds> links() {
  // Sorting needs a copy of its own, which leaves the rules' table in its order.
  std::vector<boardRules::Link> table(boardRules::links().begin(), boardRules::links().end());
  std::sort(table.begin(), table.end(), [](const auto& x, const auto& y) { return x.from < y.from; });
  std::vector<models::LinkEnds> out;
  for (const auto& l : table) {
    out.push_back({boardModel::positionOf(l.from), boardModel::positionOf(l.to), l.kind == boardRules::LinkKind::Ladder});
  }
  return out;
}

void BM_RouteBoardLinks(benchmark::State& state) {
  const models::BoardFace f = face();
  const std::vector<models::LinkEnds> l = links();
  // The face and the links are built before the loop, so only the routing is timed; DoNotOptimize
  // keeps the compiler from dropping the unused result.
  for (auto _ : state) benchmark::DoNotOptimize(models::routeLinks(f, l, scenes::board::overviewEye()));
}
BENCHMARK(BM_RouteBoardLinks)->Unit(benchmark::kMillisecond);

void BM_BoardLinkMeshes(benchmark::State& state) {
  const models::BoardFace f = face();
  const std::vector<models::LinkEnds> l = links();
  const std::vector<models::LinkRoute> routes = models::routeLinks(f, l, scenes::board::overviewEye()).links;
  std::size_t triangles = 0;
  int snake = 0;
  for (auto _ : state) {
    // Both start over in each iteration, so the counter below gives the triangles of one board,
    // not a sum that grows with the iterations.
    triangles = 0;
    snake = 0;
    for (const models::LinkRoute& r : routes) {
      // A ladder needs only the two ends of its route, which must not be empty, while a snake
      // follows the whole line. The number advances for snakes alone: ladder, snake, ladder, snake
      // gives the snakes 0 and 1.
      const MeshData m = r.ladder ? models::ladderMesh(r.line.front(), r.line.back(), r.halfWidth) : models::snakeMesh(r.line, snake++);
      triangles += m.triangleCount();
    }
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_BoardLinkMeshes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
