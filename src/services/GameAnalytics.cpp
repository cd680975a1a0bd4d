/*
 * Keeps one analytics object alive across scene loads and turns a position index into a text,
 * which is logged as one event and flushed at once. Index 3 is sent as "spider", just like 2, and
 * index 4 as the empty text.
 */
#include "services/GameAnalytics.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"

void GameAnalytics::start() {
  if (!instance) {
    instance = this;
    s3d::dontDestroyOnLoad(gameObject());
  } else if (instance.get() != this) {
    s3d::destroy(gameObject());
  }
}

std::string GameAnalytics::charValueName(std::int32_t charValue) {
  switch (charValue) {
    case 0:
      return "bird";
    case 1:
      return "horse";
    case 2:
    case 3:
      return "spider";
    default:
      return {};
  }
}

void GameAnalytics::trackUserCharSelection(std::int32_t charValue) {
  s3d::Analytics& analytics = s3d::Services::analytics();
  analytics.logEvent("PLAYER_SELECTION", {{"PlayerChar", charValueName(charValue)}});
  analytics.flush();
}
