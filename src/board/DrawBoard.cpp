/*
 * Draws the grid from the world origin at height 0, doing nothing while debug drawing is off.
 */
#include "board/DrawBoard.h"

#include "platform/debug/DebugDraw.h"

using namespace s3d;

void DrawBoard::drawBoard() {
  if (!Debug::drawing()) return;
  const Vec3 alongX(TILE_SIZE, 0, 0);
  const Vec3 alongZ(0, 0, TILE_SIZE);
  // Ten cells need eleven lines, so the bound is inclusive.
  for (int i = 0; i <= 10; ++i) {
    const auto f = static_cast<float>(i);
    Debug::drawLine(alongZ * f, alongZ * f + alongX * 10.0f);
  }
  for (int j = 0; j <= 10; ++j) {
    const auto f = static_cast<float>(j);
    Debug::drawLine(alongX * f, alongX * f + alongZ * 10.0f);
  }
}
