// A fixture for the services' tests: a fresh engine, a temporary data folder
// with its own stored settings, the embedded services installed with inline
// workers and short delays (deterministic: results arrive on the frames the
// delays say), the network reported reachable, opened addresses recorded
// instead of starting a browser, and the log captured.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/EmbeddedServices.h"
#include "engine/log/LogCapture.h"
#include "support/EngineTest.h"

class GameServiceHandler;

namespace s3d::testing {

class ServicesTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration the fixture installs; tweak it before (re)starting.
  EmbeddedServicesConfig testConfig() const;
  // Replaces the installed services with ones made from this configuration.
  void startServices(const EmbeddedServicesConfig& config);

  // The services object as the boot scene makes it (CloudDB, then the
  // handler, on one object), awake at once.
  GameServiceHandler& makeServicesObject();
  // Runs frames until the condition holds; false after maxFrames.
  bool runUntil(const std::function<bool()>& condition, int maxFrames = 1200);
  // Runs until the handler's sign-in has completed (either way).
  void finishSignIn();

  std::filesystem::path dataDir;
  std::unique_ptr<EmbeddedServices> services;
  std::vector<std::string> openedUrls;
  log::LogCapture logs;
};

}  // namespace s3d::testing
