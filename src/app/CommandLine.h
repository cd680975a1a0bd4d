// The game's command line (see --help).
#pragma once

#include "platform/log/Log.h"

#include <cstdint>
#include <string>

namespace app {

struct Options {
  bool headless = false;
  long long frames = -1;   // stop after this many frames (-1: no limit)
  double seconds = -1;     // stop after this much game time (-1: no limit)
  std::string scene;       // start here instead of the first scene
  std::string dataDir;     // stored settings and local records
  std::string databaseUrl;  // the cloud records' database address; empty: the setting
  std::string server;  // the room server, HOST:PORT; empty: the default local one
  std::uint64_t seed = 0;  // random numbers; 0 picks one from the clock
  bool seedGiven = false;
  s3d::log::Level logLevel = s3d::log::Level::Info;
  bool logLevelGiven = false;
  // Headless autoplay: whole games against the computer, and their report.
  bool autoplay = false;
  int games = 1;
  std::string report;  // JSON report file; empty: none
};

// Fills options; answers false when the program should exit at once (help
// shown, or a bad argument), with the exit code to use.
bool parseCommandLine(int argc, char** argv, Options& options, int& exitCode);

}  // namespace app
