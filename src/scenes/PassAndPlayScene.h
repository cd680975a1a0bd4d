// "PassAndPlay": the seats of a game on one screen (a line and two buttons
// each: the character, a person or the computer), the number of seats, the
// house rules and the tokens' speed, run by PassAndPlay.
#pragma once

namespace scenes {

inline constexpr const char* kPassAndPlayScene = "PassAndPlay";
void registerPassAndPlayScene();

}  // namespace scenes
