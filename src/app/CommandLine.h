// The game's command line (see --help, and the README's table of options).
//
// Numbers are decimal only: "010" and "0x10" are refused rather than read
// as octal 8 or hex 16, and so are signs where a count is asked for, empty
// values, fractions in whole numbers, exponents, nan and inf. Each number
// has bounds, shown in the message when a value falls outside them. Options
// that would be ignored in the combination given are refused, so that a
// command line always means what it says.
//
// To add an option: a field in Options, one add_... line in
// CommandLine.cpp (wholeOption and secondsOption parse numbers the same way
// as the rest), a row in the README's table, and a case in
// tests/app/command_line_test.cpp.
#pragma once

#include "board/RuleSet.h"
#include "frontend/WindowOptions.h"
#include "platform/log/Log.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The bounds of the numeric options.
inline constexpr std::int64_t kMaxFrames = 100'000'000;
inline constexpr double kMaxSeconds = 1'000'000;
inline constexpr int kMaxGames = 1'000'000;

struct Options {
  bool headless = false;
  std::int64_t frames = -1;  // stop after this many frames (-1: no limit)
  double seconds = -1;       // stop after this much game time (-1: no limit)
  std::string scene;         // start here instead of the first scene
  std::string dataDir;       // stored settings and local records
  std::string databaseUrl;   // the cloud records' database address; empty: the setting
  std::string server;        // the room server, HOST:PORT; empty: the default local one
  std::uint64_t seed = 0;    // random numbers, when seedGiven
  bool seedGiven = false;
  s3d::log::Level logLevel = s3d::log::Level::Info;
  bool logLevelGiven = false;
  // Run without the embedded outside services and the long-lived services
  // objects (ads, sign-in, cloud records, push, analytics, the save).
  bool noServices = false;
  // Headless autoplay: whole games against the computer, and their report.
  bool autoplay = false;
  int games = 1;
  std::string report;  // JSON report file; empty: none
  std::string saveReplay;  // the last finished game's replay; empty: none
  // The house rules of the games (the game's or the autoplay's).
  boardRules::RuleSet rules;
  // With autoplay: the seats at the board, the seat numbers a simulated
  // person taps for, and the tokens' speed (board units a second).
  int players = 2;
  std::vector<int> persons{1};
  int speed = 1;
  // Run every frame of the games in full, also those in which nothing
  // happens (autoplay::Options::fastForward); the report is the same.
  bool everyFrame = false;
  // The window: size, full screen, screenshots, the frame-rate corner and
  // input recording (frontend/WindowOptions.h).
  frontend::WindowOptions window;
  // With autoplay: the flow through every screen instead of whole games.
  bool flow = false;
  // Online: --autoplay --online plays one match through the room server.
  bool online = false;
  std::string room;  // the friend room to meet in; empty: a random match
  // A recorded game (board/GameReplay.h) to play again, headless.
  std::string replay;
  bool neverTap = false;  // the player never taps: the turn clock throws
  bool returnToMatch = false;  // back to the match whose seat the data folder kept
};

// What parsing decided: run with the options, or exit at once with this
// status after showing `out` (help) or `err` (what was wrong).
struct ParseResult {
  bool run = false;
  int exitCode = 0;
  std::string out;
  std::string err;
};

// args are the arguments after the program's name.
ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options);

}  // namespace app
