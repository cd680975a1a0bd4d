// The development view's grid over the board: the 10 x 10 unit cells from
// the origin, eleven lines each way.
#include "board/DrawBoard.h"
#include "engine/debug/DebugDrawState.h"
#include "platform/core/GameObject.h"
#include "support/EngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace s3d::testing {
namespace {

using Segment = std::tuple<float, float, float, float, float, float>;

Segment segmentOf(const DebugLine& line) {
  // Either direction draws the same line.
  Segment a{line.from.x, line.from.y, line.from.z, line.to.x, line.to.y, line.to.z};
  Segment b{line.to.x, line.to.y, line.to.z, line.from.x, line.from.y, line.from.z};
  return std::min(a, b);
}

class DevelopmentGridTest : public EngineTest {};

TEST_F(DevelopmentGridTest, ElevenLinesEachWayOutlineTheHundredCells) {
  // x0 y0 z0 -> x1 y1 z1, the smaller end first.
  std::vector<Segment> expected = {
      {0, 0, 0, 10, 0, 0},  {0, 0, 1, 10, 0, 1},  {0, 0, 2, 10, 0, 2},  {0, 0, 3, 10, 0, 3},
      {0, 0, 4, 10, 0, 4},  {0, 0, 5, 10, 0, 5},  {0, 0, 6, 10, 0, 6},  {0, 0, 7, 10, 0, 7},
      {0, 0, 8, 10, 0, 8},  {0, 0, 9, 10, 0, 9},  {0, 0, 10, 10, 0, 10},
      {0, 0, 0, 0, 0, 10},  {1, 0, 0, 1, 0, 10},  {2, 0, 0, 2, 0, 10},  {3, 0, 0, 3, 0, 10},
      {4, 0, 0, 4, 0, 10},  {5, 0, 0, 5, 0, 10},  {6, 0, 0, 6, 0, 10},  {7, 0, 0, 7, 0, 10},
      {8, 0, 0, 8, 0, 10},  {9, 0, 0, 9, 0, 10},  {10, 0, 0, 10, 0, 10},
  };
  createObject("grid").addComponent<DrawBoard>();
  run.frames(1);
  std::vector<Segment> drawn;
  for (const DebugLine& line : debugdraw::lines()) drawn.push_back(segmentOf(line));
  std::sort(drawn.begin(), drawn.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drawn, expected);
  // Drawn again every frame, not piled up.
  run.frames(3);
  EXPECT_EQ(debugdraw::lines().size(), expected.size());
}

}  // namespace
}  // namespace s3d::testing
