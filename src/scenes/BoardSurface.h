// The board's static parts: the slab named "board" on the layer
// "BoardLayer" that taps are aimed at, the rim that keeps the die on it,
// the table under them, the sixteen markers the ladders and snakes carry
// tokens to, and the ladder and snake models.
#pragma once

#include "models/RoutedBoard.h"
#include "platform/render/Mesh.h"

namespace s3d {
class GameObject;
}

namespace scenes::board {

// The slab's drawn mesh, its top painted with the boxes and their numbers
// clear of the ladders and snakes: the desktop program has its picture
// painted while the window opens.
s3d::Mesh boardSlabMesh();
// What the board's slab and links are routed from: the boxes, the links the
// board plays by, the overview's eye and where the die rests.
models::BoardPlan boardPlan();
// The slab, the rim and the table; answers the slab.
s3d::GameObject& buildBoardSlab();
// The markers, each named like its board table entry and standing on its
// to-box, plus a model from foot to top for each ladder and snake.
void buildLaddersAndSnakes();

}  // namespace scenes::board
