#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

namespace app {

bool parseCommandLine(int argc, char** argv, Options& options, int& exitCode) {
  CLI::App cli{"Snakes3D: snakes and ladders in 3D, against the computer or online."};
  std::string level = "info";
  cli.add_flag("--headless", options.headless, "Run without a window, at a fixed frame time, as fast as possible");
  cli.add_option("--frames", options.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--seconds", options.seconds, "Stop after this many seconds of game time")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--scene", options.scene, "Start in this scene instead of the first one");
  cli.add_option("--data-dir", options.dataDir, "Folder for stored settings and local records");
  cli.add_option("--database-url", options.databaseUrl,
                 "Address of the cloud records' database: sqlite:FILE or a file: address (relative to the data folder)");
  cli.add_option("--server", options.server,
                 "Room server for online play, HOST:PORT (default: this machine, served by the game itself if none runs)");
  auto* seed = cli.add_option("--seed", options.seed, "Seed of the random numbers, for repeatable runs");
  auto* autoplay = cli.add_flag("--autoplay", options.autoplay,
                                "Play whole games against the computer, headless, with simulated taps for side 1");
  cli.add_option("--games", options.games, "Number of games to play with --autoplay")
      ->check(CLI::Range(1, 1000000))
      ->needs(autoplay);
  cli.add_option("--report", options.report, "Write the --autoplay report as JSON to this file")->needs(autoplay);
  auto* logLevel =
      cli.add_option("--log-level", level, "Lowest level of log lines shown: trace, debug, info, warn, error, off")
          ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = cli.exit(e);
    return false;
  }
  options.seedGiven = seed->count() > 0;
  options.logLevelGiven = logLevel->count() > 0;
  s3d::log::parseLevel(level, options.logLevel);
  return true;
}

}  // namespace app
