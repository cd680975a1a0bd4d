// The game's executable: reads the command line, sets up the engine, loads
// the first scene and runs frames — headless at a fixed frame time, or in
// the window once the desktop front end is built.
#include "app/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "scenes/SceneTable.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  app::Options options;
  if (int exitCode = 0; !app::parseCommandLine(argc, argv, options, exitCode)) return exitCode;
  s3d::log::setThreshold(options.logLevel);

  scenes::registerAll();
  const std::string scene = options.scene.empty() ? scenes::firstScene() : options.scene;
  if (!s3d::SceneManager::isRegistered(scene)) {
    std::fprintf(stderr, "snakes3d: there is no scene named \"%s\"\n", scene.c_str());
    return 2;
  }

  if (!options.headless) {
    s3d::log::info("the window is not built yet; running headless instead");
    options.headless = true;
  }
  if (options.frames < 0 && options.seconds < 0) {
    // Headless with no limit: a short run that shows the engine working.
    options.seconds = 3;
  }

  auto& engine = s3d::Engine::get();
  s3d::SceneManager::loadScene(scene);
  s3d::HeadlessRunner run;
  const auto wallStart = std::chrono::steady_clock::now();
  engine.frame(0);  // performs the load
  if (options.frames >= 0) {
    run.frames(options.frames);
  } else {
    run.seconds(options.seconds);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("snakes3d: scene \"%s\": %lld frames, %.2f s of game time in %.3f s, %zu objects\n",
              s3d::SceneManager::activeSceneName().c_str(), static_cast<long long>(s3d::Time::frameCount()),
              s3d::Time::time(), wall, engine.objects().size());
  return 0;
}
