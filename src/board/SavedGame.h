// The game against the computer that was left before its end, kept in the
// stored settings so that the main menu can offer to resume it where it
// stood. One small JSON record under one key, written after every finished
// move (a stored-settings write is durable when it returns, so a kill at any
// moment loses at most the move under way) and removed when the game ends or
// starts afresh.
//
// The record carries a version and a list of seats so that later games (a
// rule set other than the default, more than two seats) fit in it; this
// build reads version 1 with two seats and the default rules, and ignores
// anything else with a log line.
#pragma once

#include "board/GameConfi.h"
#include "platform/records/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SavedSeat {
  std::int32_t character = 0;  // GameConfi::GameChars
  std::int32_t box = 0;        // 0 (the start square) .. 99
  bool computer = false;
};
S3D_RECORD(SavedSeat, character, box, computer)

struct SavedGame {
  std::int32_t version = 1;
  std::string rules = "default";
  std::int32_t sideToMove = 1;  // the seat (1-based) whose throw comes next
  std::int32_t moves = 0;       // finished moves so far
  std::vector<SavedSeat> seats;
};
S3D_RECORD(SavedGame, version, rules, sideToMove, moves, seats)

namespace savedGame {

// The stored settings' key of the record.
inline constexpr const char* kKey = "resumeGame";
inline constexpr std::int32_t kVersion = 1;

// Whether the board keeps the record at all. The headless autoplay plays
// thousands of games and turns it off; tests turn it on.
inline bool enabled = true;

// The record the next board starts from, set by the menu's "Resume game"
// and taken (cleared) by the board when it starts.
inline std::optional<SavedGame> pending;

// The record as text, and back: a text that is not a record this build
// can resume answers none, with the reason in `why`.
std::string toText(const SavedGame& game);
std::optional<SavedGame> fromText(const std::string& text, std::string& why);

// Writes the record; false (logged) when the write was not durable.
bool store(const SavedGame& game);
// The stored record, or none when there is none or it is unreadable (then
// logged; the record is left where it is for a later look).
std::optional<SavedGame> load();
// Removes the record.
void clear();

}  // namespace savedGame
