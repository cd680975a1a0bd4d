// The board's overlay screens, on a canvas drawn over the board's own
// controls: the pause menu with its volume icons, the online settings
// panel, the confirmation prompt, the win panel with its sound, the
// blocker, the restart request panel, and the binding of the board's
// settings control. Run by PauseMenuScript.
#pragma once

class MainGameObject;

namespace scenes::board {

inline constexpr const char* kWinSoundName = "userWin";

void buildBoardOverlay(MainGameObject& controller);

}  // namespace scenes::board
