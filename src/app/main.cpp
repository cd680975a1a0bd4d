// The game's executable: reads the command line, sets up the engine, loads
// the first scene and runs frames — headless at a fixed frame time, or in
// the window once the desktop front end is built.
#include "app/CommandLine.h"
#include "backends/EmbeddedServices.h"
#include "backends/net/RoomClient.h"
#include "board/Autoplay.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/storage/DataDir.h"
#include "engine/storage/SettingsStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/device/Device.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "scenes/SceneTable.h"
#include "services/ServiceSettings.h"
#include "services/ServiceSetup.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

// Whole games against the computer, headless; the exit code tells whether
// every game reached its end.
int runAutoplay(const app::Options& options) {
  // Per-move diagnostics would drown the summary; ask for them explicitly.
  if (!options.logLevelGiven) s3d::log::setThreshold(s3d::log::Level::Warn);
  autoplay::Options play;
  play.games = options.games;
  play.seed = options.seedGiven
                  ? options.seed
                  : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const autoplay::Report report = autoplay::run(play);
  std::printf("%s\n", autoplay::summaryLine(report).c_str());
  int exitCode = report.stalled > 0 ? 1 : 0;
  if (!options.report.empty()) {
    std::string error;
    if (autoplay::writeReport(report, options.report, error)) {
      std::printf("snakes3d: report written to %s\n", options.report.c_str());
    } else {
      std::fprintf(stderr, "snakes3d: %s\n", error.c_str());
      exitCode = exitCode != 0 ? exitCode : 3;
    }
  }
  if (report.stalled > 0) std::fprintf(stderr, "snakes3d: %d of %d games stalled\n", report.stalled, report.games);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  if (int exitCode = 0; !app::parseCommandLine(argc, argv, options, exitCode)) return exitCode;
  s3d::log::setThreshold(options.logLevel);

  scenes::registerAll();
  if (!options.headless && options.scene.empty() && !options.autoplay && options.frames < 0 && options.seconds < 0) {
    // Until the window exists, a plain start shows the game itself: one
    // whole game against the computer, with the player's taps simulated.
    std::printf("snakes3d: the window is not built yet; playing one game headless with simulated taps\n");
    options.autoplay = true;
    options.games = 1;
  }
  if (options.autoplay) return runAutoplay(options);
  if (options.seedGiven) s3d::Random::seed(options.seed);
  const std::string scene = options.scene.empty() ? scenes::firstScene() : options.scene;
  if (!s3d::SceneManager::isRegistered(scene)) {
    std::fprintf(stderr, "snakes3d: there is no scene named \"%s\"\n", scene.c_str());
    return 2;
  }

  if (!options.headless) {
    std::printf("snakes3d: the window is not built yet; running headless instead\n");
    options.headless = true;
  }
  // The per-device folder (stored settings, local records) and the embedded
  // outside services, chosen from the settings before the first scene.
  const std::optional<std::filesystem::path> dataDir = s3d::storage::prepareDataDir(
      options.dataDir.empty() ? std::nullopt : std::optional<std::string_view>(options.dataDir));
  if (dataDir) s3d::storage::openStoredSettings(*dataDir);
  ServiceSettings& serviceSettings = ServiceSettings::current();
  if (!options.databaseUrl.empty()) serviceSettings.cloudDBURL = options.databaseUrl;
  s3d::EmbeddedServices services(
      embeddedServicesConfig(serviceSettings, dataDir.value_or(std::filesystem::path()), options.headless));
  // The room service: our room server at --server, or the default local one
  // (served from this process when none runs there).
  s3d::net::RoomClientConfig roomConfig;
  if (!options.server.empty()) {
    std::string error;
    if (!s3d::net::parseServerAddress(options.server, roomConfig.host, roomConfig.port, error)) {
      std::fprintf(stderr, "snakes3d: %s\n", error.c_str());
      return 2;
    }
  }
  s3d::net::RoomClient room(roomConfig);
  s3d::Network::setService(&room);

  if (options.frames < 0 && options.seconds < 0) {
    // Headless with no limit: a short run that shows the engine working.
    options.seconds = 3;
  }

  auto& engine = s3d::Engine::get();
  s3d::SceneManager::loadScene(scene);
  s3d::HeadlessRunner run;
  const auto wallStart = std::chrono::steady_clock::now();
  engine.frame(0);  // performs the load
  // A quit control (the menu's) ends the run early.
  const double end = s3d::Time::time() + (options.frames >= 0 ? 0 : options.seconds) - 1e-9;
  const long long frames = options.frames;
  run.until(
      [&] {
        if (s3d::Device::quitRequested()) return true;
        return frames >= 0 ? s3d::Time::frameCount() > frames : s3d::Time::time() >= end;
      },
      frames >= 0 ? frames : 100'000'000);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("snakes3d: scene \"%s\": %lld frames, %.2f s of game time in %.3f s, %zu objects\n",
              s3d::SceneManager::activeSceneName().c_str(), static_cast<long long>(s3d::Time::frameCount()),
              s3d::Time::time(), wall, engine.objects().size());
  return 0;
}
