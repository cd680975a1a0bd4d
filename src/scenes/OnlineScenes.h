// The online lobby ("Lobby") and the online character selection (build
// index 4, "OnlineSelection").
#pragma once

namespace scenes {

inline constexpr const char* kLobbyScene = "Lobby";
inline constexpr const char* kOnlineSelectionScene = "OnlineSelection";

void registerOnlineScenes();

}  // namespace scenes
