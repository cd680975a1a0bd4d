// The tokens' speed setting: 1 box a second (the classic pace), 2 or 4.
// Kept in the stored settings under its own key, so the save document
// stays as it is.
#pragma once

namespace tokenSpeed {

inline constexpr const char* kKey = "tokenSpeed";

// Whether the value is one of the speeds offered.
bool isOffered(int boxesPerSecond);
// The stored speed; 1 when none is stored or the stored one is not offered.
int stored();
// Stores the speed and makes it the game's (GameConfi::charMoveSpeed); a
// speed not offered is logged and changes nothing.
void store(int boxesPerSecond);
// Makes the stored speed the game's.
void apply();

}  // namespace tokenSpeed
