// The online lobby ("Lobby") and the online character selection (build
// index 4, "OnlineSelection").
#pragma once

namespace scenes {

inline constexpr const char* kLobbyScene = "Lobby";
inline constexpr const char* kOnlineSelectionScene = "OnlineSelection";

void registerOnlineScenes();

// The online selection's row of models: where they stand and how large
// they are drawn; a name label stands this far over a model's head.
inline constexpr float kOnlineModelSpacing = 1.5f;
inline constexpr float kOnlineModelScale = 1.9f;
inline constexpr float kOnlineLabelGap = 0.25f;
inline constexpr float kOnlineCameraY = 1.1f;
inline constexpr float kOnlineCameraZ = -7.0f;
inline constexpr float onlineModelX(int index) {
  return kOnlineModelSpacing * (static_cast<float>(index) - 3.5f);
}

}  // namespace scenes
