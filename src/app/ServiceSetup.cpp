/*
 * Turns the settings and the start-up choices (data folder, headless or windowed, server address)
 * into the one record from which EmbeddedServices is built. No service is started here: each gets
 * its own section of the record, and all five sections share one worker mode. The server section
 * is filled only when an address is given and can be parsed.
 */
#include "app/ServiceSetup.h"

#include "backends/net/RoomClient.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"

s3d::EmbeddedServicesConfig embeddedServicesConfig(const ServiceSettings& settings,
                                                   const std::filesystem::path& dataDir, bool headless,
                                                   const std::string& server) {
  s3d::EmbeddedServicesConfig c;
  const s3d::WorkerMode worker = headless ? s3d::WorkerMode::Inline : s3d::WorkerMode::Thread;

  s3d::HouseAdConfig& ads = c.ads;
  // The game's own units, for both platforms: the network serves what the
  // publisher has registered.
  ads.units[settings.aBannerId] = s3d::AdFormat::Banner;
  ads.units[settings.aFullBannerId] = s3d::AdFormat::Interstitial;
  ads.units[settings.aRwdVideoId] = s3d::AdFormat::Rewarded;
  ads.units[settings.iOsBannerId] = s3d::AdFormat::Banner;
  ads.units[settings.iOsFullBannerId] = s3d::AdFormat::Interstitial;
  ads.units[settings.iOsRwdVideoId] = s3d::AdFormat::Rewarded;
  ads.testBannerUnit = settings.testBannerUnit;
  ads.testInterstitialUnit = settings.testInterstitialUnit;
  ads.testRewardedUnit = settings.testRewardedUnit;
  for (const ServiceSettings::HouseGame& game : settings.houseGames) {
    ads.creatives.push_back({game.title, game.text, settings.storePageAddress(game.packageId)});
  }
  ads.loadSeconds = settings.adLoadSeconds;
  ads.rewardedPlaySeconds = settings.rewardedVideoSeconds;
  ads.autoCloseSeconds = headless ? settings.headlessAdAutoCloseSeconds : -1;
  ads.worker = worker;

  // The empty folder is tested first because joining a file name to an empty path gives a relative
  // path, here "game-services.db" in the working directory, instead of no path at all.
  c.games.databaseFile = dataDir.empty() ? std::filesystem::path() : dataDir / "game-services.db";
  c.games.profileName = settings.profileName;
  c.games.leaderboardTitles[settings.leaderBoardId] = settings.leaderBoardTitle;
  c.games.signInSeconds = settings.signInSeconds;
  c.games.reportSeconds = settings.scoreReportSeconds;
  // This holds only without a server: EmbeddedServices::gamesOn sets Thread again once a link
  // exists.
  c.games.worker = worker;

  c.cloud.dataDir = dataDir;
  c.cloud.databaseUrl = settings.cloudDBURL;
  c.cloud.worker = worker;

  c.push.dataDir = dataDir;
  c.push.pollSeconds = settings.pushInboxPollSeconds;
  c.push.worker = worker;

  c.analytics.file = dataDir.empty() ? std::filesystem::path() : dataDir / s3d::analyticsfile::kFileName;
  c.analytics.worker = worker;

  if (!server.empty()) {
    s3d::net::RecordsLinkConfig link;
    std::string error;
    // An address that can't be parsed leaves c.server unset, so the program still starts, with the
    // same services as when no address is given.
    if (s3d::net::parseServerAddress(server, link.host, link.port, error)) {
      link.tokenFile = dataDir.empty() ? std::filesystem::path() : dataDir / s3d::net::kServerTokensFile;
      link.playerName =
          settings.profileName.empty() ? s3d::LocalGamePlatform::systemAccountName() : settings.profileName;
      c.server = std::move(link);
    } else {
      s3d::log::error("services: {}; the records stay on this device", error);
    }
  }
  return c;
}
