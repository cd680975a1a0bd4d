// Where the scripts reach the outside services: the advertising network,
// the game-services platform, the cloud application, push messaging and
// analytics. Start-up installs the embedded services (src/backends/); until
// something is installed each answers an inert stand-in that refuses every
// request with a log line, so nothing crashes.
#pragma once

#include "platform/services/AdNetwork.h"
#include "platform/services/Analytics.h"
#include "platform/services/CloudDatabase.h"
#include "platform/services/GamePlatform.h"
#include "platform/services/PushMessaging.h"

namespace s3d {

class Services {
 public:
  static AdNetwork& ads();
  static GamePlatform& gamePlatform();
  static CloudApp& cloud();
  static PushMessaging& push();
  static Analytics& analytics();

  // The caller keeps ownership and uninstalls (nullptr) before the service
  // goes away. Install on the main thread, before the scripts start.
  static void setAds(AdNetwork* service);
  static void setGamePlatform(GamePlatform* service);
  static void setCloud(CloudApp* service);
  static void setPush(PushMessaging* service);
  static void setAnalytics(Analytics* service);
};

}  // namespace s3d
