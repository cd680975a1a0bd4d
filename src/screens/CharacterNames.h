// The names a player reads for the eight characters, under their models
// and on the end panel (the code's own names, such as "KnighChar", are for
// the log).
#pragma once

#include "board/GameConfi.h"

#include <string>

inline std::string characterTitle(GameConfi::GameChars character) {
  static constexpr const char* kTitles[GameConfi::kCharacterCount] = {
      "Knight", "Barbarian", "Bird", "Spider", "Minotaur", "Astronaut", "Mummy", "Horse",
  };
  const auto index = static_cast<int>(character);
  return index >= 0 && index < GameConfi::kCharacterCount ? kTitles[index] : "Stranger";
}
