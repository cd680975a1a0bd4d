// A piece of the confetti a win throws over the board: a small flat card,
// white so that each piece's renderer tints it a colour of the palette.
#pragma once

#include "platform/render/Mesh.h"

namespace models {

s3d::Mesh confettiPieceModel();

}  // namespace models
