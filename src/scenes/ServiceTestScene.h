// The services' developer screens: one panel for the leaderboard and the
// cloud records (SampleUIScripts), one for the three ad kinds
// (SampleAdUIScripts), each button bound to one of their operations.
#pragma once

namespace scenes {

inline constexpr const char* kServiceTestScene = "ServiceTest";
void registerServiceTestScene();

// Names of the scene's buttons: the operation's name followed by "Button".
inline constexpr const char* kRewardCountLabel = "RewardCount";

}  // namespace scenes
