// The headless flow driver: starts at the boot scene and goes through the
// game the way a player would, pressing each scene's own controls through
// the user-interface event system (found by the operations they are bound
// to): the main menu, a new game, both carousels and their confirmations,
// a whole game on the board, one restart from the win panel, a second
// game, the way out through the confirmation prompt and the interstitial,
// and back on the main menu, where the rate prompt must be offered. It
// prints each screen it passes and stops at the first step it cannot make.
#pragma once

#include <cstdint>
#include <ostream>

namespace app {

struct FlowOptions {
  std::uint64_t seed = 1;
  float frameTime = 1.0f / 60.0f;
  // A game in which no throw comes for this long (game seconds) is stuck.
  double stallSeconds = 60;
};

// Runs the flow with the stored settings and the services already in
// place; each screen and step goes to `out`, a step that cannot be made to
// `err`. 0 when every step was made, 1 otherwise.
int runFlow(const FlowOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
