/*
 * Answers time and screen queries from the Engine's current values and passes the two setters on
 * to it, keeping nothing here. The fixed step differs: it is a static member of Engine, so reading
 * it fetches no instance and changing the time scale does not alter it.
 */
#include "platform/core/Time.h"

#include "engine/core/Engine.h"
#include "platform/core/Screen.h"

namespace s3d {

float Time::deltaTime() { return Engine::get().deltaTime(); }
float Time::unscaledDeltaTime() { return Engine::get().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return Engine::kFixedStep; }
double Time::time() { return Engine::get().time(); }
double Time::unscaledTime() { return Engine::get().unscaledTime(); }
float Time::timeScale() { return Engine::get().timeScale(); }
void Time::setTimeScale(float scale) { Engine::get().setTimeScale(scale); }
float Time::maximumDeltaTime() { return Engine::get().maximumDeltaTime(); }
void Time::setMaximumDeltaTime(float seconds) { Engine::get().setMaximumDeltaTime(seconds); }
std::int64_t Time::frameCount() { return Engine::get().frameCount(); }
bool Time::inFixedStep() { return Engine::get().inFixedStep(); }

int Screen::width() { return Engine::get().screenWidth(); }
int Screen::height() { return Engine::get().screenHeight(); }

}  // namespace s3d
