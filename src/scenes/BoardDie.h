// The die: a cube body with one audio source, its network view, the throw
// and the face reading, and six face markers on the layer "DieValue" laid
// out so that each row of the face orientation table puts its number on
// top. Also the trigger plane "setDiceValuePlne" the die falls through in
// an online throw.
#pragma once

#include "scenes/BoardLayout.h"

namespace s3d {
class GameObject;
}

namespace scenes::board {

// The die at its home position. The controller and the plane may be null
// (the die's test rig has neither).
s3d::GameObject& buildDie(const DieSettings& settings, s3d::GameObject* controller, s3d::GameObject* plane);
// The face-setting plane, above the board where a bouncing die crosses it.
s3d::GameObject& buildDieValuePlane(const DieSettings& settings);

}  // namespace scenes::board
