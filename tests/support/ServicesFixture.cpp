/*
 * Builds the services' surroundings before the services and takes them down after. SetUp resets
 * the engine, opens settings in a new folder and replaces the device's network state and browser,
 * then starts the services on that folder. TearDown destroys the services before it closes the
 * settings and deletes the folder.
 */
#include "support/ServicesFixture.h"

#include <cstdlib>
#include <memory>

#include "engine/device/DeviceControl.h"
#include "engine/storage/SettingsStore.h"
#include "platform/core/GameObject.h"
#include "services/CloudDB.h"
#include "services/GameServiceHandler.h"
#include "services/ServiceSettings.h"
#include "app/ServiceSetup.h"

namespace s3d::testing {

void ServicesTest::SetUp() {
  EngineTest::SetUp();
  std::string pattern = (std::filesystem::temp_directory_path() / "s3d-services-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dataDir = pattern;
  ASSERT_TRUE(storage::openStoredSettings(dataDir));
  ServiceSettings::current() = ServiceSettings{};
  device::setReachabilityOverride(Reachability::ViaLocalAreaNetwork);
  // The opener holds this fixture, so TearDown must reset it before the fixture is gone.
  device::setUrlOpener([this](const std::string& url) {
    openedUrls.push_back(url);
    return true;
  });
  startServices(testConfig());
}

void ServicesTest::TearDown() {
  // Scripts first: they hold the services' objects.
  EngineTest::TearDown();
  services.reset();
  storage::closeStoredSettings();
  device::setReachabilityOverride(std::nullopt);
  device::resetUrlOpener();
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
}

EmbeddedServicesConfig ServicesTest::testConfig() const {
  // Inline workers, but ads that wait for the player, as with a window.
  EmbeddedServicesConfig c = embeddedServicesConfig(ServiceSettings::current(), dataDir, true);
  c.ads.autoCloseSeconds = -1;
  c.ads.loadSeconds = 0.1;
  c.ads.rewardedPlaySeconds = 1;
  c.games.signInSeconds = 0.05;
  c.games.reportSeconds = 0.05;
  c.games.profileName = "Tester";
  c.push.pollSeconds = 0;
  return c;
}

void ServicesTest::startServices(const EmbeddedServicesConfig& config) {
  // Destroys the old services first; assignment alone would build the new ones while the old still
  // existed.
  services.reset();
  services = std::make_unique<EmbeddedServices>(config);
}

GameServiceHandler& ServicesTest::makeServicesObject() {
  GameObject& object = createObject("GameServices");
  object.addComponent<CloudDB>();
  return object.addComponent<GameServiceHandler>();
}

bool ServicesTest::runUntil(const std::function<bool()>& condition, int maxFrames) {
  return run.until(condition, maxFrames);
}

void ServicesTest::finishSignIn() {
  // The wait rests on this exact log text. If it never appears, the default 1200 frames run out,
  // 20 seconds at 60 a second, and the test goes on without being told.
  runUntil([this] { return logs.contains("--orvek--Login"); });
}

}  // namespace s3d::testing
