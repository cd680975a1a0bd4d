// The games this device's player has won, counted in the stored settings
// and reported to the leaderboard as the player's score: the board ranks
// players by how many games they have won, which a player can read at a
// glance ("12 games won"), and a win can only raise it.
#pragma once

#include <cstdint>

namespace winRecord {

inline constexpr const char* kGamesWonKey = "gamesWon";

// 0 when nothing is stored yet or the stored value is not a count.
std::int64_t gamesWon();
// Counts one more win, stores it and reports the new count.
void recordWin();

}  // namespace winRecord
