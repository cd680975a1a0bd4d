// The name this player goes by online: chosen in the lobby's name field and
// kept in the stored settings from one visit (and run) to the next. A
// player who has chosen none plays as a guest with a number.
#pragma once

#include <string>

namespace playerNickname {

inline constexpr const char* kStoredKey = "onlineNickname";
// Long enough for a name, short enough to fit the labels over the models.
inline constexpr std::size_t kMaxLength = 16;

// The typed text made a name: control characters dropped, spaces at the
// ends trimmed, runs of spaces made one, at most kMaxLength characters
// (never cutting a character in two). Empty when nothing is left.
std::string clean(const std::string& typed);
// The remembered name, or the empty text when none was chosen.
std::string remembered();
// Keeps the name (cleaned) for later visits; false when it could not be stored.
bool remember(const std::string& name);

}  // namespace playerNickname
