// The main menu "StartGame": the main panel with the ways into a game, the
// help panel with how to play, the quit prompt and the rate prompt, run by
// LandMenu.
#pragma once

namespace scenes {

inline constexpr const char* kMenuScene = "StartGame";
void registerMenuScene();

// What the help panel says.
extern const char* const kHowToPlay;

}  // namespace scenes
