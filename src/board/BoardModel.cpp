#include "board/BoardModel.h"

#include <cmath>

namespace boardModel {

int rowOf(int box) { return box <= 0 ? 1 : (box - 1) / kBoxesPerRow + 1; }

int columnOf(int box) {
  if (box <= 0) return 0;
  const int row = rowOf(box);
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

std::vector<s3d::Vec3> sideBySide(const std::vector<int>& seatBoxes) {
  constexpr float h = kSideBySideSpacing / 2;
  std::vector<s3d::Vec3> offsets(seatBoxes.size(), s3d::Vec3(0));
  for (std::size_t i = 0; i < seatBoxes.size(); ++i) {
    int slot = 0;
    int sharing = 0;
    for (std::size_t j = 0; j < seatBoxes.size(); ++j) {
      if (seatBoxes[j] != seatBoxes[i]) continue;
      if (j < i) ++slot;
      ++sharing;
    }
    if (sharing == 2) {
      offsets[i] = s3d::Vec3(slot == 0 ? -h : h, 0, 0);
    } else if (sharing > 2) {
      offsets[i] = s3d::Vec3(slot % 2 == 0 ? -h : h, 0, slot < 2 ? -h : h);
    }
  }
  return offsets;
}

}  // namespace boardModel
