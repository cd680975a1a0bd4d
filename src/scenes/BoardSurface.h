// The board's static parts: the slab named "board" on the layer
// "BoardLayer" that taps are aimed at, the rim that keeps the die on it,
// the table under them, the sixteen markers the ladders and snakes carry
// tokens to, and the ladder and snake models.
#pragma once

#include "platform/render/Mesh.h"

namespace s3d {
class GameObject;
}

namespace scenes::board {

// The slab's drawn mesh, its top painted with the boxes: the desktop
// program has its picture painted while the window opens.
s3d::Mesh boardSlabMesh();
// The slab, the rim and the table; answers the slab.
s3d::GameObject& buildBoardSlab();
// The markers, each named like its board table entry and standing on its
// to-box, plus a model from foot to top for each ladder and snake, and the
// numbers a ladder covers drawn again above it.
void buildLaddersAndSnakes();

}  // namespace scenes::board
