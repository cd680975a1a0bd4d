// The embedded outside services, made from one configuration record and
// installed in platform/services/Services.h for as long as this object
// lives: the house ad network, the local game-services platform, the cloud
// JSON database in SQLite, local push messaging and file analytics. With
// them the game runs complete on one machine. Given a room server, the
// player, the leaderboards and the cloud records are the server's instead.
#pragma once

#include "backends/ads/HouseAdNetwork.h"
#include "backends/analytics/FileAnalytics.h"
#include "backends/cloud/EmbeddedCloud.h"
#include "backends/cloud/ServerCloud.h"
#include "backends/games/LocalGamePlatform.h"
#include "backends/net/RecordsLink.h"
#include "backends/push/LocalPushService.h"

#include <memory>
#include <optional>

namespace s3d {

struct EmbeddedServicesConfig {
  HouseAdConfig ads;
  LocalGamePlatformConfig games;
  EmbeddedCloudConfig cloud;
  LocalPushConfig push;
  FileAnalyticsConfig analytics;
  // A room server that keeps the player, the leaderboards and the cloud
  // records; without one they are kept on this device.
  std::optional<net::RecordsLinkConfig> server;
};

class EmbeddedServices {
 public:
  explicit EmbeddedServices(EmbeddedServicesConfig config);
  // Uninstalls (back to the inert stand-ins), then shuts the services down.
  ~EmbeddedServices();
  EmbeddedServices(const EmbeddedServices&) = delete;
  EmbeddedServices& operator=(const EmbeddedServices&) = delete;

  HouseAdNetwork& ads() { return ads_; }
  LocalGamePlatform& games() { return games_; }
  EmbeddedCloud& cloud() { return cloud_; }
  // The records on the server, when one was configured.
  ServerCloud* serverCloud() { return serverCloud_.get(); }
  LocalPushService& push() { return push_; }
  FileAnalytics& analytics() { return analytics_; }

  // Waits until every worker has done what it was asked (tests).
  void drain();

 private:
  static LocalGamePlatformConfig gamesOn(LocalGamePlatformConfig games, const std::shared_ptr<net::RecordsLink>& link);

  std::shared_ptr<net::RecordsLink> link_;  // first: the services below use it
  HouseAdNetwork ads_;
  LocalGamePlatform games_;
  EmbeddedCloud cloud_;
  LocalPushService push_;
  FileAnalytics analytics_;
  std::unique_ptr<ServerCloud> serverCloud_;
};

}  // namespace s3d
