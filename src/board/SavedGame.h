// The game against the computer that was left before its end, kept in the
// stored settings so that the main menu can offer to resume it where it
// stood. One small JSON record under one key, written after every finished
// move (a stored-settings write is durable when it returns, so a kill at any
// moment loses at most the move under way) and removed when the game ends or
// starts afresh.
//
// The record carries a version, the rule set by its name and two to four
// seats, so a game on one screen with house rules resumes as well as the
// classic one. Records from builds that wrote "default" (or no name) for the
// rules are classic games; anything else unreadable is ignored with a log
// line.
#pragma once

#include "board/GameConfi.h"
#include "board/RuleSet.h"
#include "platform/records/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SavedSeat {
  std::int32_t character = 0;  // GameConfi::GameChars
  std::int32_t box = 0;        // 0 (the start square) .. 99
  bool computer = false;
  std::string name;            // empty: the classic texts
};
S3D_RECORD(SavedSeat, character, box, computer, name)

struct SavedGame {
  std::int32_t version = 1;
  std::string rules = "classic";  // boardRules::ruleSetName
  std::int32_t sideToMove = 1;  // the seat (1-based) whose throw comes next
  std::int32_t moves = 0;       // finished moves so far
  std::vector<SavedSeat> seats;
  // With another throw after a 6: the 6s the seat to move has thrown in a
  // row this turn (0 to 2), and the box its turn began on, where a third
  // sends its token back. Records written before these were kept lack
  // them, and read as a turn with no 6 yet.
  std::int32_t sixesInRow = 0;
  std::int32_t turnBeganOn = 0;
};
S3D_RECORD(SavedGame, version, rules, sideToMove, moves, seats, sixesInRow, turnBeganOn)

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

// The rule set and seats the record was played with, as the next game's
// GameConfi::rules and GameConfi::seats take them (no seats: the classic
// game against the computer). Only for a record fromText accepted.
boardRules::RuleSet rulesOf(const SavedGame& game);
std::vector<GameConfi::Seat> seatsOf(const SavedGame& game);

// Writes the record; false (logged) when the write was not durable.
bool store(const SavedGame& game);
// The stored record, or none when there is none or it is unreadable (then
// logged; the record is left where it is for a later look).
std::optional<SavedGame> load();
// Removes the record.
void clear();

}  // namespace savedGame
