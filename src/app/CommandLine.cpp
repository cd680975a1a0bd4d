/*
 * Describes the program's options to CLI11, parses the arguments into Options and answers whether
 * to run or what to print and which status to exit with. Single values are checked while CLI11
 * reads them, by callbacks built on the strict number parsers at the top; combinations are checked
 * once the whole line has been read. Both kinds of refusal are thrown as CLI11 errors and end in
 * the one catch block, as do the help and version requests. Values are written straight into the
 * caller's Options, so these may be half filled when the line is refused: look at the result's run
 * before using them.
 */
#include "app/CommandLine.h"

#include "backends/net/RoomClient.h"
#include "engine/log/Printable.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

namespace app {
namespace {

constexpr int kUsageError = 2;

// 100000000 as "100,000,000".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. For 1234567 that
    // is before the 2 (six left) and before the 5 (three left), giving 1,234,567. The test for i
    // keeps a number such as 123456 from starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The value as the user typed it, escaped and cut short: a message never
// echoes a control character or a 300-digit number.
std::string shown(std::string_view text) {
  constexpr std::size_t kLongest = 24;
  if (text.size() <= kLongest) return "\"" + s3d::log::printable(text) + "\"";
  // The text is cut before it is escaped, so an escape sequence is never split, and the length
  // given is that of the raw text. A number of 300 digits shows its first 24 and "(300
  // characters)".
  return "\"" + s3d::log::printable(text.substr(0, kLongest)) + "...\" (" + std::to_string(text.size()) +
         " characters)";
}

// Decimal digits only: no sign, no leading zero (unless the number is 0),
// no prefix, no spaces, nothing after the digits, nothing over 2^64 - 1.
std::optional<std::uint64_t> decimal(std::string_view text) {
  // "0" passes, while "007" and an empty text do not.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits are known to be good here, so what remains is overflow: 18446744073709551616, one
  // more than the largest value, comes back as out of range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole number in [min, max], into `target`.
template <class T>
CLI::Option* wholeOption(CLI::App& cli, const std::string& name, T& target, std::uint64_t min, std::uint64_t max,
                         const std::string& what, const std::string& description) {
  // The callback runs later, inside cli.parse, when this function has returned. The name, limits
  // and wording are therefore captured by value, and only target by reference; it has to live
  // until the parse is over.
  return cli.add_option_function<std::string>(
      name,
      [&target, name, min, max, what](const std::string& text) {
        const std::optional<std::uint64_t> value = decimal(text);
        if (!value || *value < min || *value > max) {
          throw CLI::ValidationError(name, fmt::format("{} is not {} from {} to {} (decimal digits only: no sign, "
                                                       "no leading zeros)",
                                                       shown(text), what, grouped(min), grouped(max)));
        }
        // The cast keeps the value only if max fits in T, so each caller has to choose its limit
        // to suit the type of its target.
        target = static_cast<T>(*value);
      },
      description);
}

// Seconds of game time: decimal digits with an optional fraction ("2",
// "2.5", "0.25"), in [0, max].
CLI::Option* secondsOption(CLI::App& cli, const std::string& name, double& target, double max,
                           const std::string& description) {
  return cli.add_option_function<std::string>(
      name,
      [&target, name, max](const std::string& text) {
        // from_chars alone would also take forms such as "1e3", "inf" or "2.", so the characters
        // are checked first. Unlike decimal, this allows leading zeros: "007.5" is 7.5.
        bool wellFormed = !text.empty() && text.front() != '.' && text.back() != '.';
        int points = 0;
        for (char c : text) {
          if (c == '.') {
            ++points;
          } else if (c < '0' || c > '9') {
            wellFormed = false;
          }
        }
        double value = 0;
        // A text such as "1.2.3" passes the character check and is stopped by its count of points.
        if (wellFormed && points <= 1) {
          const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
          wellFormed = ec == std::errc() && end == text.data() + text.size();
        } else {
          wellFormed = false;
        }
        if (!wellFormed || !std::isfinite(value) || value < 0 || value > max) {
          throw CLI::ValidationError(
              name, fmt::format("{} is not a number of seconds from 0 to {} (decimal, such as 2 or 2.5)", shown(text),
                                grouped(static_cast<std::uint64_t>(max))));
        }
        target = value;
      },
      description);
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options) {
  CLI::App cli{"Snakes3D: snakes and ladders in 3D, against the computer or online."};
  cli.name("snakes3d");
  cli.set_version_flag("--version", std::string("snakes3d ") + S3D_VERSION, "Show the version and exit");
  // Held as text until the parse has succeeded, then turned into options.logLevel at the end.
  std::string level = "info";
  cli.add_flag("--headless", options.headless, "Run without a window, at a fixed frame time, as fast as possible");
  // The option pointers kept from here on are for the checks after the parse: count() tells an
  // option that was given from one left at its default, which the value alone cannot.
  auto* frames = wholeOption(cli, "--frames", options.frames, 1, kMaxFrames, "a number of frames",
                             "Stop after N frames, the first of which loads the scene (1 to 100,000,000)")
                    ->type_name("N");
  // Zero seconds is accepted, whereas a frame limit starts at 1.
  auto* seconds =
      secondsOption(cli, "--seconds", options.seconds, kMaxSeconds,
                    "Stop after S seconds of game time (0 to 1,000,000, such as 2.5)")
          ->type_name("S");
  auto* scene = cli.add_option("--scene", options.scene, "Start in this scene instead of the first one (Boot)")
                    ->type_name("NAME");
  cli.add_option("--data-dir", options.dataDir, "Folder for stored settings and local records")->type_name("DIR");
  auto* databaseUrl = cli.add_option(
      "--database-url", options.databaseUrl,
      "Address of the cloud records' database: sqlite:FILE or a file: address (relative to the data folder)")
                          ->type_name("URL");
  // The limits span the whole 64-bit range, so any number that decimal can read is a valid seed.
  auto* seed = wholeOption(cli, "--seed", options.seed, 0, std::numeric_limits<std::uint64_t>::max(),
                           "a seed (a whole number)",
                           "Seed of the random numbers, for repeatable runs (0 to 2^64 - 1)")
                   ->type_name("N");
  cli.add_option("--server", options.server,
                 "Room server for online play, which then also keeps the player, the leaderboard and the cloud records "
                 "(default: this machine, served by the game itself if none runs; the records stay on this device)")
      ->type_name("HOST:PORT");
  auto* noServices = cli.add_flag("--no-services", options.noServices,
                                  "Run without the outside services (ads, sign-in, cloud records, push, analytics) "
                                  "and without the save");
  auto* autoplay = cli.add_flag("--autoplay", options.autoplay,
                                "Play whole games against the computer, headless, with simulated taps for side 1");
  // needs makes CLI11 refuse the line when the named option is absent, so --games without
  // --autoplay is an error and not silently ignored. The same holds for the other options tied to
  // --autoplay below.
  wholeOption(cli, "--games", options.games, 1, kMaxGames, "a number of games",
              "Number of games to play with --autoplay (1 to 1,000,000)")
      ->type_name("N")
      ->needs(autoplay);
  cli.add_option("--report", options.report, "Write the --autoplay report as JSON to this file")
      ->type_name("FILE")
      ->needs(autoplay);
  auto* saveReplay = cli.add_option("--save-replay", options.saveReplay,
                                    "With --autoplay: write the last game played to its end (or the online match) "
                                    "as a replay to this file, for --replay")
                         ->type_name("FILE")
                         ->needs(autoplay);
  // Not tied to --autoplay, unlike --players, --persons and --speed: house rules may be given for
  // other runs too.
  auto* rules = cli.add_option_function<std::string>(
                      "--rules",
                      [&options](const std::string& text) {
                        std::string error;
                        // The parser's own reason is put after the escaped text, so the user sees
                        // which list was refused and why.
                        if (!boardRules::parseRuleSet(text, options.rules, error)) {
                          throw CLI::ValidationError("--rules", shown(text) + ": " + error);
                        }
                      },
                      "House rules, separated by commas: six-again (another throw after a 6; the third in a row "
                      "sends the token back), bounce (back from 100 by the excess), six-to-start or "
                      "one-or-six-to-start, random-first or alternate-first; classic (the default) for none")
                    ->type_name("RULE,...");
  auto* players = wholeOption(cli, "--players", options.players, 2, 4, "a number of seats",
                              "With --autoplay: seats at the board, 2 to 4, thrown in seat order")
                      ->type_name("N")
                      ->needs(autoplay);
  auto* persons = cli.add_option_function<std::string>(
                         "--persons",
                         [&options](const std::string& text) {
                           std::vector<int> seats;
                           std::size_t at = 0;
                           // The loop also runs once with at equal to the size, so an empty last
                           // piece is seen and refused. "1,3" gives "1" with at moving to 2, then
                           // "3" with at moving to 4, past the size of 3, which ends it. "1,"
                           // leaves at on 2, the size, and the empty piece fails in decimal.
                           while (at <= text.size()) {
                             const std::size_t comma = text.find(',', at);
                             const std::string one =
                                 text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                             at = comma == std::string::npos ? text.size() + 1 : comma + 1;
                             const std::optional<std::uint64_t> seat = decimal(one);
                             // The limit is the largest board, not the one asked for: --players
                             // may come later on the line, so that comparison waits until the
                             // parse is over.
                             if (!seat || *seat < 1 || *seat > 4 ||
                                 std::find(seats.begin(), seats.end(), static_cast<int>(*seat)) != seats.end()) {
                               throw CLI::ValidationError(
                                   "--persons", shown(text) + " is not a list of distinct seat numbers from 1 to 4, "
                                                              "separated by commas (such as 1,3)");
                             }
                             seats.push_back(static_cast<int>(*seat));
                           }
                           // Replaces the default list as a whole, and only once every piece has
                           // passed.
                           options.persons = seats;
                         },
                         "With --autoplay: the seats a simulated person taps for, such as 1,3 (default 1); the "
                         "computer throws for the others")
                     ->type_name("SEAT,...")
                     ->needs(autoplay);
  auto* speed = cli.add_option_function<std::string>(
                       "--speed",
                       [&options](const std::string& text) {
                         if (text != "1" && text != "2" && text != "4") {
                           throw CLI::ValidationError("--speed", shown(text) + " is not a token speed: 1, 2 or 4 "
                                                                               "boxes a second");
                         }
                         // The text is exactly one digit here, so the subtraction gives its value:
                         // '4' - '0' is 4.
                         options.speed = text[0] - '0';
                       },
                       "With --autoplay: the tokens' speed, 1 (the default), 2 or 4 boxes a second")
                   ->type_name("N")
                   ->needs(autoplay);
  auto* everyFrame = cli.add_flag("--no-fast-forward", options.everyFrame,
                                  "With --autoplay: run every frame in full, also those in which everything sleeps "
                                  "and nothing is due (slower; the report is the same)")
                         ->needs(autoplay);
  auto* online = cli.add_flag("--online", options.online,
                              "With --autoplay: play one match online through the room server instead; exit status 0 "
                              "when it ends, 4 when the other player leaves, 5 when the connection is lost, 1 for "
                              "any other failure")
                      ->needs(autoplay);
  // Needs --online, which itself needs --autoplay, so all three must be on the line.
  cli.add_option("--room", options.room,
                 "With --online: meet in the friend room of this name (created by whoever comes first) "
                 "instead of a random match")
      ->type_name("NAME")
      ->needs(online);
  cli.add_flag("--never-tap", options.neverTap,
               "With --online: this player never taps; every throw of its side comes from the turn clock")
      ->needs(online);
  cli.add_flag("--return-to-match", options.returnToMatch,
               "With --online: press the main menu's \"Return to your match\" (the seat this data folder kept "
               "when its program was killed mid-match) and play that match to its end")
      ->needs(online);
  auto* flow = cli.add_flag("--flow", options.flow,
                            "With --autoplay: go from the boot scene through the menus, a game, a restart and "
                            "back to the main menu, pressing the screens' own controls")
                   ->needs(autoplay);
  auto* replay = cli.add_option("--replay", options.replay,
                                "Play the game recorded in FILE (the end panel's \"Save replay\") again, in the "
                                "window (headless with --headless or without a display), and check that it reaches "
                                "the same end; exit status 1 when it does not, 2 when FILE is not a replay")
                     ->type_name("FILE");
  // The names accepted here have to match those parseLevel knows, since its answer is not looked
  // at after the parse.
  auto* logLevel =
      cli.add_option("--log-level", level, "Lowest level of log lines shown: trace, debug, info, warn, error, off")
          ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}))
          ->type_name("LEVEL");

  // Adds the window's options to the same parser; this has to come before the parse, or CLI11
  // would refuse them as unknown.
  frontend::addWindowOptions(cli, options.window);

  ParseResult result;
  std::ostringstream out;
  std::ostringstream err;
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
    // Combinations in which an option would be silently ignored.
    auto refuse = [](const std::string& message) { throw CLI::ValidationError(message); };
    // Each refusal throws, so a line with several conflicts reports only the first one found, and
    // the order of these checks decides which.
    if (frames->count() > 0 && seconds->count() > 0) {
      refuse("--frames and --seconds are two limits for one run: give only one");
    }
    if (options.autoplay && scene->count() > 0) {
      refuse("--scene cannot be used with --autoplay, which always plays the board");
    }
    if (options.autoplay && (frames->count() > 0 || seconds->count() > 0)) {
      // Only one of the two limits can have been given at this point, since both together were
      // refused above; the message names that one.
      refuse(std::string(frames->count() > 0 ? "--frames" : "--seconds") +
             " cannot be used with --autoplay, which plays whole games: use --games");
    }
    // When both --headless and --autoplay are given, the message names --headless.
    if ((options.headless || options.autoplay) && frontend::asksForTheWindow(options.window)) {
      refuse(std::string("--size, --fullscreen, --screenshot, --show-fps, --record-input and --replay-input need "
                         "the window: they cannot be used with ") +
             (options.headless ? "--headless" : "--autoplay"));
    }
    // Parsed only to check it: host and port are dropped, and options.server keeps the text as
    // typed. A malformed address thus ends as a usage error before anything starts.
    if (!options.server.empty()) {
      std::string host, error;
      std::uint16_t port = 0;
      if (!s3d::net::parseServerAddress(options.server, host, port, error)) refuse("--server: " + error);
    }
    if (options.online && options.flow) refuse("--flow and --online are two different runs: give only one");
    if (everyFrame->count() > 0 && (options.online || options.flow)) {
      // --online and --flow cannot both be set here, so the one named is the one that was given.
      refuse(std::string("--no-fast-forward cannot be used with ") + (options.online ? "--online" : "--flow") +
             ", which never skips frames");
    }
    // Asked by name, since the pointer to this option was not kept.
    if (options.online && cli.count("--games") > 0) {
      refuse("--games cannot be used with --online, which plays one match");
    }
    if (flow->count() > 0 && saveReplay->count() > 0) {
      refuse("--save-replay cannot be used with --flow, which plays the screens' own games");
    }
    // The report is tested by its text and not by count, so an empty file name passes as no
    // report.
    if (flow->count() > 0 && (noServices->count() > 0 || !options.report.empty())) {
      refuse(std::string(noServices->count() > 0 ? "--no-services" : "--report") +
             " cannot be used with --flow, which goes through the screens with the services and writes no report");
    }
    if (replay->count() > 0) {
      if (options.autoplay) refuse("--replay cannot be used with --autoplay: a replay plays the recorded game");
      if (scene->count() > 0) refuse("--replay cannot be used with --scene, since it always plays the board");
      // Headless, a replay plays the recorded game to its end; the window
      // may be closed (or stopped after a number of frames) at any moment.
      if (options.headless && (frames->count() > 0 || seconds->count() > 0)) {
        refuse(std::string(frames->count() > 0 ? "--frames" : "--seconds") +
               " cannot be used with --replay --headless, which plays the recorded game to its end");
      }
      if (seed->count() > 0) refuse("--seed cannot be used with --replay, whose file holds the game's seed");
      if (!options.window.replayInput.empty() || !options.window.recordInput.empty()) {
        refuse("--record-input and --replay-input cannot be used with --replay, which makes the player's taps "
               "itself");
      }
    }
    // Runs after the parse, when both values are final whatever their order on the line. With
    // --players 2 --persons 1,3 seat 1 passes and seat 3 is refused.
    for (const int seat : options.persons) {
      if (seat > options.players) {
        refuse(fmt::format("--persons names seat {}, but the board has {} seats (--players)", seat, options.players));
      }
    }
    if (options.online && (rules->count() > 0 || players->count() > 0 || persons->count() > 0 || speed->count() > 0)) {
      refuse("--rules, --players, --persons and --speed cannot be used with --online, whose match is the classic "
             "game for two");
    }
    // --rules is missing from this list on purpose of the check above it: it is refused with
    // --online but accepted with --flow.
    if (options.flow && (players->count() > 0 || persons->count() > 0 || speed->count() > 0)) {
      refuse("--players, --persons and --speed cannot be used with --flow, which plays the screens' own game");
    }
    // Refused because the address would otherwise be dropped without a word; the same goes for
    // --server below, where the room server holds those records.
    if (noServices->count() > 0 && databaseUrl->count() > 0) {
      refuse("--database-url has no use with --no-services, which starts no cloud records");
    }
    if (!options.server.empty() && databaseUrl->count() > 0) {
      refuse("--database-url has no use with --server, whose room server keeps the cloud records");
    }
  } catch (const CLI::ParseError& e) {
    // For --help and --version, which CLI11 also signals by throwing, exit writes the text to out
    // and returns 0; for a real error it writes the message to err and returns another code.
    const int code = cli.exit(e, out, err);
    // CLI11 has a code of its own for each kind of error; they are folded into one status, so
    // callers can tell a bad command line from a failed run.
    result.exitCode = code == 0 ? 0 : kUsageError;
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  // Records that the option was present, even when the value typed equals the default.
  options.seedGiven = seed->count() > 0;
  options.logLevelGiven = logLevel->count() > 0;
  s3d::log::parseLevel(level, options.logLevel);
  // The only place where run becomes true; the catch block returns before it, with the texts and
  // the exit status filled in.
  result.run = true;
  return result;
}

}  // namespace app
