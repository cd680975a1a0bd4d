// Build index 0: makes the long-lived objects that the rest of the game
// expects before the main menu first starts (the services object with its
// cloud database, the save manager, the analytics object), then opens build
// index 1, the main menu.
#pragma once

namespace scenes {

inline constexpr const char* kBootScene = "Boot";
void registerBootScene();

}  // namespace scenes
