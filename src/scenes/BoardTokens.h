// The eight character tokens under "gameChars", one per character, each on
// the start square facing +x. Their bodies are kinematic: the script alone
// moves them, so the die cannot knock a token off the point the route
// planner reads its box from; a token still pushes the die aside.
#pragma once

#include "board/GameConfi.h"

#include <string>

namespace s3d {
class GameObject;
class Transform;
}  // namespace s3d

namespace scenes::board {

inline constexpr const char* kMovingState = "Walking";
inline constexpr const char* kClosingState = "Closing";

// The parent of the tokens; answers it.
s3d::GameObject& buildTokens();
// One token under a parent (tests build single tokens with it).
s3d::GameObject& buildToken(GameConfi::GameChars character, s3d::Transform* parent);

}  // namespace scenes::board
