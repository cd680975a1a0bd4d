// What happens on the board, announced to whoever listens: the turn
// controller (which feeds the turn cycle from them), the headless autoplay's
// report, the benchmarks, and later the analytics. The die and the tokens
// tell the rest of the board only through these. Raising an event nobody
// listens to costs a load of an empty list.
#pragma once

#include "board/GameConfi.h"
#include "platform/core/StaticEvent.h"

#include <cstdint>
#include <vector>

struct BoardEvents {
  // The die was pushed (a tap, the computer's throw or an online throw).
  static inline s3d::StaticEvent<> dieThrown;
  // The stuck rescue moved an unread die back to its home position.
  static inline s3d::StaticEvent<> dieRescued;
  // A throw's number was read (1..6); the side to move walks it.
  static inline s3d::StaticEvent<std::int32_t> dieValueReported;
  // A token came to rest after a move (refused moves included), on this box;
  // its move is over PlayerMovement::kRestSeconds later.
  static inline s3d::StaticEvent<GameConfi::GameChars, std::int32_t> tokenSettled;
  // A game ended; the side (1 or 2) that reached box 100 (online, the room's
  // master client plays side 1).
  static inline s3d::StaticEvent<std::int32_t> gameEnded;
  // Online: the board was set up from a match this device came back to:
  // every die value so far, in order, and the side that threw the first.
  static inline s3d::StaticEvent<std::vector<std::int32_t>, std::int32_t> matchRebuilt;
};
