#include "app/Program.h"

#include "app/Autoplay.h"
#include "board/GameConfi.h"
#include "app/CommandLine.h"
#include "app/Flow.h"
#include "app/OnlineAutoplay.h"
#include "app/Replay.h"
#include "app/ServiceSetup.h"
#include "backends/EmbeddedServices.h"
#include "backends/net/RoomClient.h"
#include "board/GameReplay.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/log/Printable.h"
#include "engine/storage/DataDir.h"
#include "engine/storage/SettingsStore.h"
#include "frontend/Window.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "scenes/BoardSurface.h"
#include "scenes/BootScene.h"
#include "scenes/SceneTable.h"
#include "services/ServiceSettings.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace app {
namespace {

using s3d::log::printable;

// The data folder, its stored settings and the embedded services, for as
// long as the run lasts; closed in the reverse order.
class Wiring {
 public:
  Wiring(const Options& options, const std::optional<std::filesystem::path>& dataDir, bool headless = true) {
    if (dataDir) settingsOpen_ = s3d::storage::openStoredSettings(*dataDir);
    // The room service: our room server at --server (checked when the
    // command line was read), or the default local one, served from this
    // process when none runs there.
    s3d::net::RoomClientConfig room;
    if (!options.server.empty()) {
      std::string error;
      s3d::net::parseServerAddress(options.server, room.host, room.port, error);
    }
    room_ = std::make_unique<s3d::net::RoomClient>(room);
    s3d::Network::setService(room_.get());
    if (options.noServices) return;
    ServiceSettings& settings = ServiceSettings::current();
    if (!options.databaseUrl.empty()) settings.cloudDBURL = options.databaseUrl;
    // Headless: the services work inline and full-screen ads close by
    // themselves, so that a run is the same run after run. In the window
    // they behave as a person sees them.
    services_ = std::make_unique<s3d::EmbeddedServices>(
        embeddedServicesConfig(settings, dataDir.value_or(std::filesystem::path()), headless, options.server));
  }
  ~Wiring() {
    // The scripts hold the services' objects: gone first.
    s3d::Engine::get().reset();
    services_.reset();
    room_.reset();
    if (settingsOpen_) s3d::storage::closeStoredSettings();
  }
  Wiring(const Wiring&) = delete;
  Wiring& operator=(const Wiring&) = delete;

 private:
  bool settingsOpen_ = false;
  std::unique_ptr<s3d::EmbeddedServices> services_;
  std::unique_ptr<s3d::net::RoomClient> room_;
};

// A folder named on the command line must be usable: the run would
// otherwise keep nothing, with only a log line to say so. Without one, the
// usual places are tried, and a run in memory is the fallback.
bool openDataFolder(const Options& options, std::optional<std::filesystem::path>& dataDir, std::ostream& err) {
  if (!options.dataDir.empty()) {
    std::string error;
    if (!s3d::storage::ensureDataDir(options.dataDir, &error)) {
      err << "snakes3d: --data-dir: cannot use \"" << printable(options.dataDir) << "\": " << printable(error) << '\n';
      return false;
    }
  }
  dataDir = s3d::storage::prepareDataDir(options.dataDir.empty() ? std::nullopt
                                                                 : std::optional<std::string_view>(options.dataDir));
  return true;
}

// --save-replay: the last game played to its end, for --replay. False
// (said on err) when there is none or it could not be written.
bool saveLastReplay(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.saveReplay.empty()) return true;
  if (!gameReplay::last) {
    err << "snakes3d: --save-replay: no game was played to its end; no replay was written\n";
    return false;
  }
  std::string error;
  if (!replay::writeFile(*gameReplay::last, options.saveReplay, error)) {
    err << "snakes3d: --save-replay: " << printable(error) << '\n';
    return false;
  }
  out << "snakes3d: replay written to " << printable(options.saveReplay) << '\n';
  return true;
}

int runOnlineAutoplay(const Options& options, const std::optional<std::filesystem::path>& dataDir, std::ostream& out,
                      std::ostream& err) {
  if (!options.logLevelGiven) s3d::log::setThreshold(s3d::log::Level::Warn);
  autoplay::OnlineOptions play;
  play.seed = options.seedGiven
                  ? options.seed
                  : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  play.room = options.room;
  play.neverTap = options.neverTap;
  play.returnToMatch = options.returnToMatch;
  autoplay::OnlineReport report;
  {
    Wiring wiring(options, dataDir);
    if (!options.noServices) {
      scenes::makeLongLivedObjects();
      s3d::Engine::get().frame(0);
    }
    report = autoplay::runOnline(play);
  }
  out << autoplay::summaryLine(report.report)
      << (report.localSide > 0 ? fmt::format(" (online, side {})", report.localSide) : std::string(" (online)"))
      << '\n';
  // 0: the match ended; 4: the other player left and this device went back
  // to the main menu; 5: this device lost its connection and went back to
  // the main menu; 1: anything else (and either of those two without the
  // way back).
  int exitCode = report.failure.empty() ? 0 : 1;
  if (report.backAtMainMenu && report.ending == autoplay::OnlineEnding::OtherLeft) exitCode = 4;
  if (report.backAtMainMenu && report.ending == autoplay::OnlineEnding::ConnectionLost) exitCode = 5;
  if (!report.failure.empty()) err << "snakes3d: the online match did not end: " << printable(report.failure) << '\n';
  if (report.ending == autoplay::OnlineEnding::Finished && !saveLastReplay(options, out, err) && exitCode == 0) {
    exitCode = 3;
  }
  if (!options.report.empty()) {
    std::string error;
    if (autoplay::writeReport(report, options.report, error)) {
      out << "snakes3d: report written to " << printable(options.report) << '\n';
    } else {
      err << "snakes3d: " << printable(error) << '\n';
      exitCode = exitCode != 0 ? exitCode : 3;
    }
  }
  return exitCode;
}

int runAutoplay(const Options& options, const std::optional<std::filesystem::path>& dataDir, std::ostream& out,
                std::ostream& err) {
  // Per-move diagnostics would drown the summary; ask for them explicitly.
  if (!options.logLevelGiven) s3d::log::setThreshold(s3d::log::Level::Warn);
  autoplay::Options play;
  play.games = options.games;
  play.fastForward = !options.everyFrame;
  play.rules = options.rules;
  play.seats = options.players;
  play.persons = options.persons;
  play.speed = options.speed;
  play.seed = options.seedGiven
                  ? options.seed
                  : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  autoplay::Report report;
  {
    Wiring wiring(options, dataDir);
    if (!options.noServices) {
      scenes::makeLongLivedObjects();
      s3d::Engine::get().frame(0);  // they start before the first board loads
    }
    report = autoplay::run(play);
  }
  out << autoplay::summaryLine(report) << '\n';
  int exitCode = report.stalled > 0 ? 1 : 0;
  if (!saveLastReplay(options, out, err) && exitCode == 0) exitCode = 3;
  if (!options.report.empty()) {
    std::string error;
    if (autoplay::writeReport(report, options.report, error)) {
      out << "snakes3d: report written to " << printable(options.report) << '\n';
    } else {
      err << "snakes3d: " << printable(error) << '\n';
      exitCode = exitCode != 0 ? exitCode : 3;
    }
  }
  if (report.stalled > 0) err << "snakes3d: " << report.stalled << " of " << report.games << " games stalled\n";
  return exitCode;
}

// What a replay did, as the console says it: 0 when it reached the
// recorded end, 1 when it did not.
int reportReplay(const GameReplay& recorded, const replay::Result& result, std::ostream& out, std::ostream& err) {
  out << fmt::format("snakes3d: replay of a {} game: {} values, side {} won after {:.1f} s of game time; {}\n",
                     recorded.kind, result.game.values.size(), result.game.winner, result.game.gameSeconds,
                     result.sameEnd ? "the same end as recorded" : "a different end");
  if (!result.sameEnd) {
    err << "snakes3d: the replay did not reach the recorded end: " << printable(result.difference) << '\n';
    return 1;
  }
  return 0;
}

// A recorded game played again: 0 when it reaches the recorded end, 1 when
// it does not, 2 when the file is no replay. In the window when there is
// one (and --headless was not asked for): the board plays the record
// visibly, then shows its end panel and stays until the window is closed.
int runReplay(const Options& options, const std::optional<std::filesystem::path>& dataDir, bool windowed,
              std::ostream& out, std::ostream& err) {
  GameReplay recorded;
  std::string error;
  if (!replay::readFile(options.replay, recorded, error)) {
    err << "snakes3d: --replay: " << printable(error) << '\n';
    return 2;
  }
  if (!options.logLevelGiven) s3d::log::setThreshold(s3d::log::Level::Warn);
  Options quiet = options;
  quiet.noServices = true;  // a replay shows no ads and signs nobody in
  if (windowed) {
    std::optional<replay::Result> ended;
    bool opened = false;
    int exitCode = 0;
    {
      Wiring wiring(quiet, dataDir, false);
      replay::playInScene(recorded, [&ended](const replay::Result& result) { ended = result; });
      s3d::SceneManager::loadScene(autoplay::kBoardScene);
      frontend::WindowOptions window = quiet.window;
      window.prepaint.push_back(scenes::board::boardSlabMesh());
      exitCode = frontend::runWindow(window, quiet.frames, quiet.seconds, opened, out);
    }
    if (opened) {
      if (!ended) {
        out << "snakes3d: the replay's window was closed before the game's end\n";
        return exitCode;
      }
      const int replayed = reportReplay(recorded, *ended, out, err);
      return replayed != 0 ? replayed : exitCode;
    }
    out << "snakes3d: no window could be opened; playing the replay headless\n";
  }
  replay::Result result;
  {
    Wiring wiring(quiet, dataDir);
    result = replay::play(recorded);
  }
  return reportReplay(recorded, result, out, err);
}

// The flow through every screen. Without a named data folder it runs in a
// fresh temporary one, removed afterwards, so that it starts as a first
// start of the game does (no rating remembered, no saved record).
int runFlowThroughScreens(const Options& options, std::ostream& out, std::ostream& err) {
  if (!options.logLevelGiven) s3d::log::setThreshold(s3d::log::Level::Warn);
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path temporary;
  if (!options.dataDir.empty()) {
    if (!openDataFolder(options, dataDir, err)) return 2;
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "snakes3d-flow-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      err << "snakes3d: --flow: no temporary data folder could be made\n";
      return 2;
    }
    temporary = pattern;
    dataDir = temporary;
  }
  int exitCode = 0;
  {
    Wiring wiring(options, dataDir);
    FlowOptions flow;
    flow.seed = options.seedGiven ? options.seed : 1;
    exitCode = runFlow(flow, out, err);
  }
  if (!temporary.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
  }
  return exitCode;
}

int runScene(Options options, const std::optional<std::filesystem::path>& dataDir, const std::string& scene,
             std::ostream& out) {
  if (options.frames < 0 && options.seconds < 0) {
    // Headless with no limit: a short run that shows the engine working.
    options.seconds = 3;
  }
  if (options.seedGiven) s3d::Random::seed(options.seed);
  Wiring wiring(options, dataDir);
  auto& engine = s3d::Engine::get();
  // Whatever scene starts, the long-lived services exist first, as after a
  // real start; the boot scene makes them itself.
  if (!options.noServices && scene != scenes::kBootScene) scenes::makeLongLivedObjects();
  s3d::SceneManager::loadScene(scene);
  s3d::HeadlessRunner run;
  const auto wallStart = std::chrono::steady_clock::now();
  engine.frame(0);  // the first frame: performs the load
  // A quit control (the menu's) ends the run early.
  const double end = s3d::Time::time() + options.seconds - 1e-9;
  const std::int64_t frames = options.frames;
  run.until(
      [&] {
        if (s3d::Device::quitRequested()) return true;
        return frames >= 0 ? s3d::Time::frameCount() >= frames : s3d::Time::time() >= end;
      },
      // Bounded even while the game is paused or slowed (time scale 0 or
      // 0.1), when game time crawls or stands still.
      frames >= 0 ? frames : static_cast<std::int64_t>(options.seconds * 60 * 100) + 600);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  out << fmt::format("snakes3d: scene \"{}\": {} frames, {:.2f} s of game time in {:.3f} s, {} objects\n",
                     printable(s3d::SceneManager::activeSceneName()), s3d::Time::frameCount(), s3d::Time::time(),
                     wall, engine.objects().size());
  return 0;
}

// The scene in the window. False in `opened` when no window could be made
// after all (the caller then plays headless).
int runWindowed(const Options& options, const std::optional<std::filesystem::path>& dataDir, const std::string& scene,
                bool& opened, std::ostream& out) {
  if (options.seedGiven) s3d::Random::seed(options.seed);
  Wiring wiring(options, dataDir, false);
  if (!options.noServices && scene != scenes::kBootScene) scenes::makeLongLivedObjects();
  s3d::SceneManager::loadScene(scene);
  // The board's picture is painted while the window opens, as the board is
  // where every game is played.
  frontend::WindowOptions window = options.window;
  window.prepaint.push_back(scenes::board::boardSlabMesh());
  return frontend::runWindow(window, options.frames, options.seconds, opened, out);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  const ParseResult parsed = parseCommandLine(args, options);
  out << parsed.out;
  err << parsed.err;
  if (!parsed.run) return parsed.exitCode;
  s3d::log::setThreshold(options.logLevel);

  scenes::registerAll();
  // The house rules of the games on this device (the classic ones unless
  // asked for); an online match plays the classic game whatever they are.
  GameConfi::rules = options.rules;
  // The window opens unless headless play is asked for. Without a display
  // the game says so in one line and plays headless: a plain start plays
  // one whole game against the computer with the player's taps simulated.
  std::string noDisplay;
  const bool windowed = !options.headless && !options.autoplay && frontend::Window::displayAvailable(noDisplay);
  const bool plainStart = !options.headless && options.scene.empty() && !options.autoplay && options.frames < 0 &&
                          options.seconds < 0 && options.replay.empty();
  if (plainStart && !windowed) {
    out << "snakes3d: " << noDisplay << "; playing one game headless with simulated taps\n";
    options.autoplay = true;
    options.games = 1;
  }
  const std::string scene = options.scene.empty() ? scenes::firstScene() : options.scene;
  if (!options.autoplay && !s3d::SceneManager::isRegistered(scene)) {
    err << "snakes3d: there is no scene named \"" << printable(scene) << "\"\n";
    return 2;
  }
  if (options.autoplay && options.flow) return runFlowThroughScreens(options, out, err);
  std::optional<std::filesystem::path> dataDir;
  if (!openDataFolder(options, dataDir, err)) return 2;
  gameReplay::runSeed = options.seedGiven ? static_cast<std::int64_t>(options.seed) : 0;
  if (dataDir) {
    gameReplay::saver = [folder = *dataDir](const GameReplay& recorded, std::string& error) {
      return replay::saveInDataFolder(folder, recorded, error);
    };
  }
  if (!options.replay.empty()) return runReplay(options, dataDir, windowed, out, err);
  if (options.autoplay && options.online) return runOnlineAutoplay(options, dataDir, out, err);
  if (options.autoplay) return runAutoplay(options, dataDir, out, err);
  if (windowed) {
    bool opened = false;
    const int exitCode = runWindowed(options, dataDir, scene, opened, out);
    if (opened) return exitCode;
  } else if (!options.headless) {
    out << "snakes3d: " << noDisplay << "; running headless instead\n";
  }
  return runScene(options, dataDir, scene, out);
}

}  // namespace app
