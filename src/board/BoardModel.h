// Where the boxes lie. The board has 100 boxes in ten rows of ten, numbered
// back and forth: odd rows count up along +x, even rows count down. A token
// on box b stands at x = its column, z = its row (one unit per box); box 0,
// the start square, is at (0, 1). A position reads back as a box through
// the floors of x and z.
#pragma once

#include "platform/math/Types.h"

#include <vector>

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
// How far a drawn token stands from the point of its box, in board units
// (x, 0, z), so that tokens of different seats on one box stand side by
// side: one each seat, in seat order; seats alone on their box stand on
// its point, two sharing a box stand apart along x, three or four on the
// corners of a square. The bodies keep their points: a box is read back
// from where the body stands, so only the drawn figure moves.
std::vector<s3d::Vec3> sideBySide(const std::vector<int>& seatBoxes);
// The distance between neighbours sharing a box, more than two tokens'
// radii.
inline constexpr float kSideBySideSpacing = 0.5f;

// Whether a row counts up along +x (odd rows).
inline bool countsUp(int row) { return row % 2 != 0; }

}  // namespace boardModel
