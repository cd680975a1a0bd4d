// The character selection of a game against the computer,
// "PlayerSelection": the viewer camera among four stations, the player's
// group and the opponent's group each with a carousel of the eight
// characters, its arrows and a confirm control, the swipe hint, the reset
// and back controls, and the event hub the models listen to.
#pragma once

#include "board/GameConfi.h"

#include <array>

namespace scenes {

inline constexpr const char* kSelectionScene = "PlayerSelection";
void registerSelectionScene();

namespace selection {

// Where the viewer camera stands, and how far the stations around it are.
inline constexpr float kCameraX = -9;
inline constexpr float kCameraY = 20;
inline constexpr float kCameraZ = -120;
inline constexpr float kStationDistance = 120;
// The models are drawn this many times their board size.
inline constexpr float kModelScale = 60;
// How far round the camera the floor reaches: past every station, to
// where it meets the sky.
inline constexpr float kFloorRadius = kStationDistance * 5;

// The order of the models on each carousel. The opponent's starts
// elsewhere, so that the two sides do not share a character by default.
inline constexpr std::array<GameConfi::GameChars, 8> kPlayerOrder = {
    GameConfi::GameChars::KnighChar, GameConfi::GameChars::Barbarian, GameConfi::GameChars::Bird,
    GameConfi::GameChars::Spider,    GameConfi::GameChars::Minotaur,  GameConfi::GameChars::ScifiMan,
    GameConfi::GameChars::Mummy,     GameConfi::GameChars::Horse};
inline constexpr std::array<GameConfi::GameChars, 8> kOpponentOrder = {
    GameConfi::GameChars::Minotaur, GameConfi::GameChars::ScifiMan, GameConfi::GameChars::Mummy,
    GameConfi::GameChars::Horse,    GameConfi::GameChars::KnighChar, GameConfi::GameChars::Barbarian,
    GameConfi::GameChars::Bird,     GameConfi::GameChars::Spider};

inline constexpr const char* kIdleState = "Idle";
inline constexpr const char* kMovingState = "Moving";

}  // namespace selection
}  // namespace scenes
