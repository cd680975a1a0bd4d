// The board scene "boardGame": the board and its rim, the ladders and
// snakes, the eight tokens, the die, the camera, the turn controller and
// the screen. Also a development scene with only the die on the board, for
// looking at throws.
#pragma once

#include "scenes/BoardLayout.h"

namespace scenes {

inline constexpr const char* kBoardScene = "boardGame";
inline constexpr const char* kDieRigScene = "dieRig";

void registerBoardScene();

namespace board {

// The whole board scene (the registered builder calls it).
void buildBoardScene();
// The board slab, its rim and the die with the given settings, nothing else.
void buildDieRig(const DieSettings& settings);

}  // namespace board
}  // namespace scenes
