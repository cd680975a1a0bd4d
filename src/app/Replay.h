// Plays a recorded game (board/GameReplay.h) again, headless: the board
// against the computer with the recorded characters and seed, every throw
// landing on its recorded value (the value is imposed on the die, as an
// online match imposes the thrower's value on the other device), and the
// player's taps at their recorded moments (a match recorded online, or a
// record without taps, taps as soon as the die may be thrown). The played
// game's values, boxes and winner are compared with the record's.
#pragma once

#include "app/Autoplay.h"
#include "board/GameReplay.h"

#include <filesystem>
#include <string>

namespace replay {

// Reads a record; false with a message saying what is wrong with the file.
bool readFile(const std::string& path, GameReplay& out, std::string& error);
// Writes a record atomically; false with the reason.
bool writeFile(const GameReplay& replay, const std::string& path, std::string& error);
// Where the end panel's "Save replay" writes: replays/ in the data folder,
// one file a game, named by the time it was saved. Answers the file's path,
// or "" with the reason.
std::string saveInDataFolder(const std::filesystem::path& dataDir, const GameReplay& replay, std::string& error);

struct Result {
  autoplay::GameRecord game;  // what the playback did
  bool sameEnd = false;       // the same values, boxes and winner as recorded
  std::string difference;     // the first difference, when not
};

// Plays the record to its end (or until its values run out). The engine
// must have the board scene registered.
Result play(const GameReplay& replay, const autoplay::Options& options = {});

}  // namespace replay
