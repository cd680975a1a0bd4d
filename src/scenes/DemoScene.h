// A small development scene that shows the engine turning over without
// any game content: a spinning cube, a timed routine and a scheduled call.
#pragma once

namespace scenes {

inline constexpr const char* kDemoScene = "Demo";
void registerDemoScene();

}  // namespace scenes
