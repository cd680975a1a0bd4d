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
//
// When the other player leaves mid-match, or this device loses its own
// connection to the room server, the run follows what a player sees: it
// reads the text the selection or the board shows, lets that screen take
// it back to the main menu, and reports how the match ended.
#pragma once

#include "app/Autoplay.h"

#include <cstdint>
#include <string>

namespace autoplay {

struct OnlineOptions {
  std::uint64_t seed = 1;
  std::string room;  // empty: a random match
  float frameTime = 1.0f / 60.0f;
  // Wall time each frame takes at least, so that the process idles rather
  // than spins while it waits for the other device. A frame's own work is
  // some tens of microseconds, so game time runs about 40 times as fast as
  // wall time. The one wait for the network on the game's clock is the
  // die's for its own throw message to come back (a time-out meant as wall
  // time): while it waits, frames are paced at frameTime, as on a device.
  double minFrameWallSeconds = 0.00025;
  // Bounds, in wall seconds: finding the other player; the whole run.
  double matchWaitSeconds = 60;
  double maxRunSeconds = 900;
  // The player's reaction after the tap gate opens, in game seconds.
  float minTapDelay = 0.15f;
  float maxTapDelay = 0.6f;
  // The player never taps: its throws are the turn clock's.
  bool neverTap = false;
  // Instead of finding a match: the main menu's "Return to your match",
  // back to the match whose seat this device kept (its program was killed
  // mid-match), then the match to its end.
  bool returnToMatch = false;
};

// How the run ended.
enum class OnlineEnding {
  Finished,        // the match was played to its end
  OtherLeft,       // the other player left the room before the end
  ConnectionLost,  // this device's own connection to the room server went
  Failed,          // anything else: no match found, a time-out, a missing screen
};
const char* endingName(OnlineEnding ending);

struct OnlineReport {
  Report report;     // one game: the match
  int localSide = 0;  // 1 on the master client, 2 on the other device
  std::string room;
  std::string failure;  // why the match did not end; empty when it did
  OnlineEnding ending = OnlineEnding::Failed;
  std::string otherPlayer;  // the nickname of the player who left
  std::string shownText;    // what the screen showed on the departure or the loss
  bool backAtMainMenu = false;  // the screen's own way back reached the main menu
};

// Plays one match on the room service installed in Network. The lobby,
// the online selection and the board scenes must be registered.
OnlineReport runOnline(const OnlineOptions& options);

std::string toJson(const OnlineReport& report);
bool writeReport(const OnlineReport& report, const std::string& path, std::string& error);

}  // namespace autoplay
