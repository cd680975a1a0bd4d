// Development scenes, one for each test script, started with --scene NAME:
// the animation buttons of a character, the horse's clip panel, the jump
// test, the die-orientation test, the user-interface hit filter and the
// grid snake.
#pragma once

namespace scenes {

inline constexpr const char* kAnimationButtonsScene = "animationButtons";
inline constexpr const char* kHorseAnimationScene = "horseAnimation";
inline constexpr const char* kJumpTestScene = "jumpTest";
inline constexpr const char* kDieOrientationScene = "dieOrientation";
inline constexpr const char* kUiHitFilterScene = "uiHitFilter";
inline constexpr const char* kGridSnakeScene = "gridSnake";

void registerDemoScriptScenes();

}  // namespace scenes
