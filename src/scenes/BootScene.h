// Build index 0: makes the long-lived objects that the rest of the game
// expects before the main menu first starts (the services object with its
// cloud database, the save manager, the analytics object), then opens build
// index 1, the main menu.
#pragma once

namespace scenes {

inline constexpr const char* kBootScene = "Boot";
void registerBootScene();

// The boot scene's work without opening the menu: the services object, the
// save manager and the analytics object, each surviving scene loads (and
// destroying itself when one already lives). A start in another scene calls
// it first, so that every scene finds what a real start leaves behind.
void makeLongLivedObjects();

}  // namespace scenes
