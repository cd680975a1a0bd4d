// The long-lived analytics object: reports which character the player
// confirmed in the character viewer, as the custom event
// "PLAYER_SELECTION" with the entry "PlayerChar". The first one to start
// becomes instance and survives scene loads; later ones remove themselves.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Script.h"

class GameAnalytics : public s3d::Script {
 public:
  explicit GameAnalytics(s3d::GameObject& owner) : s3d::Script(owner) {}

  static inline s3d::Ref<GameAnalytics> instance;

  // charValue: the character viewer's position index, not a character id.
  void trackUserCharSelection(std::int32_t charValue);

  // The text sent for a position index: "bird", "horse", "spider",
  // "spider", and the empty text for any other value.
  static std::string charValueName(std::int32_t charValue);

 protected:
  void start() override;
};
