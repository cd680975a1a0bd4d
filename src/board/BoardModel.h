// Where the boxes lie. The board has 100 boxes in ten rows of ten, numbered
// back and forth: odd rows count up along +x, even rows count down. A token
// on box b stands at x = its column, z = its row (one unit per box); box 0,
// the start square, is at (0, 1). A position reads back as a box through
// the floors of x and z.
#pragma once

#include "platform/math/Types.h"


namespace boardModel {

inline constexpr int kLastBox = 100;
inline constexpr int kBoxesPerRow = 10;

// The row (1..10) of a box 1..100; the start square counts as row 1.
int rowOf(int box);
// The column (1..10) of a box 1..100; the start square is column 0.
int columnOf(int box);
// The point (x = column, z = row) a token stands on, at the given height.
s3d::Vec3 positionOf(int box, float height = 0);
// The box a position reads back as: floor(x) is the column, floor(z) the row.
int boxAt(s3d::Vec3 position);

// Whether a row counts up along +x (odd rows).
inline bool countsUp(int row) { return row % 2 != 0; }

}  // namespace boardModel
