#include "models/Confetti.h"

#include "platform/render/Shapes.h"

using namespace s3d;

namespace models {

Mesh confettiPieceModel() {
  // Thin enough to read as paper, thick enough that an edge-on piece still
  // shows a sliver rather than vanishing.
  return Mesh::lazy("confettiPiece", [] { return box(Vec3(0.32f, 0.02f, 0.2f), Vec4(1)); });
}

}  // namespace models
