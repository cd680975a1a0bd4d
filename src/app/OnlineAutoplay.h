// Headless online autoplay: one whole match through the room service, as a
// player on one device plays it. It opens the lobby, finds a match (a
// random one, or the friend room of a given name, which whoever comes
// first creates), picks a free character, presses play, and on the board
// taps for its own side whenever its turn has come, until the match ends.
// Every control is used through the screen script's own operation.
//
// The report is the single-player one for one game, where perGame[0].values
// holds every die value of the match in order and perGame[0].winner (and
// the report's "winner") the side that won as the room counts sides (the
// master client is side 1): both devices' reports agree there.
#pragma once

#include "app/Autoplay.h"

#include <cstdint>
#include <string>

namespace autoplay {

struct OnlineOptions {
  std::uint64_t seed = 1;
  std::string room;  // empty: a random match
  float frameTime = 1.0f / 60.0f;
  // Wall time each frame takes at least, so that the network's real time
  // and the game's time do not drift too far apart.
  double minFrameWallSeconds = 0.001;
  // Bounds, in wall seconds: finding the other player; the whole run.
  double matchWaitSeconds = 60;
  double maxRunSeconds = 900;
  // The player's reaction after the tap gate opens, in game seconds.
  float minTapDelay = 0.15f;
  float maxTapDelay = 0.6f;
};

struct OnlineReport {
  Report report;     // one game: the match
  int localSide = 0;  // 1 on the master client, 2 on the other device
  std::string room;
  std::string failure;  // why the match did not end; empty when it did
};

// Plays one match on the room service installed in Network. The lobby,
// the online selection and the board scenes must be registered.
OnlineReport runOnline(const OnlineOptions& options);

std::string toJson(const OnlineReport& report);
bool writeReport(const OnlineReport& report, const std::string& path, std::string& error);

}  // namespace autoplay
