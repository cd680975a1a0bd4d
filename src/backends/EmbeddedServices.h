// The embedded outside services, made from one configuration record and
// installed in platform/services/Services.h for as long as this object
// lives: the house ad network, the local game-services platform, the cloud
// JSON database in SQLite, local push messaging and file analytics. With
// them the game runs complete on one machine.
#pragma once

#include "backends/ads/HouseAdNetwork.h"
#include "backends/analytics/FileAnalytics.h"
#include "backends/cloud/EmbeddedCloud.h"
#include "backends/games/LocalGamePlatform.h"
#include "backends/push/LocalPushService.h"

namespace s3d {

struct EmbeddedServicesConfig {
  HouseAdConfig ads;
  LocalGamePlatformConfig games;
  EmbeddedCloudConfig cloud;
  LocalPushConfig push;
  FileAnalyticsConfig analytics;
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
  LocalPushService& push() { return push_; }
  FileAnalytics& analytics() { return analytics_; }

  // Waits until every worker has done what it was asked (tests).
  void drain();

 private:
  HouseAdNetwork ads_;
  LocalGamePlatform games_;
  EmbeddedCloud cloud_;
  LocalPushService push_;
  FileAnalytics analytics_;
};

}  // namespace s3d
