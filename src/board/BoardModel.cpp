/*
 * Converts between box numbers and board positions by integer arithmetic; boxAt undoes positionOf
 * for boxes 0 to 100.
 */
#include "board/BoardModel.h"

#include <cmath>

namespace boardModel {

int rowOf(int box) { return box <= 0 ? 1 : (box - 1) / kBoxesPerRow + 1; }

int columnOf(int box) {
  if (box <= 0) return 0;
  const int row = rowOf(box);
  // Box 14 is in row 2, which counts down, so its column is 10 * 2 + 1 - 14 = 7.
  return countsUp(row) ? box - kBoxesPerRow * (row - 1) : kBoxesPerRow * row + 1 - box;
}

s3d::Vec3 positionOf(int box, float height) {
  return {static_cast<float>(columnOf(box)), height, static_cast<float>(rowOf(box))};
}

int boxAt(s3d::Vec3 position) {
  const int column = static_cast<int>(std::floor(position.x));
  const int row = static_cast<int>(std::floor(position.z));
  return countsUp(row) ? column + kBoxesPerRow * (row - 1) : kBoxesPerRow * row + 1 - column;
}

}  // namespace boardModel
