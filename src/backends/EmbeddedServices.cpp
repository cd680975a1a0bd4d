#include "backends/EmbeddedServices.h"

#include <utility>

#include "platform/services/Services.h"

namespace s3d {

EmbeddedServices::EmbeddedServices(EmbeddedServicesConfig config)
    : ads_(std::move(config.ads)),
      games_(std::move(config.games)),
      cloud_(std::move(config.cloud)),
      push_(std::move(config.push)),
      analytics_(std::move(config.analytics)) {
  Services::setAds(&ads_);
  Services::setGamePlatform(&games_);
  Services::setCloud(&cloud_);
  Services::setPush(&push_);
  Services::setAnalytics(&analytics_);
}

EmbeddedServices::~EmbeddedServices() {
  Services::setAds(nullptr);
  Services::setGamePlatform(nullptr);
  Services::setCloud(nullptr);
  Services::setPush(nullptr);
  Services::setAnalytics(nullptr);
}

void EmbeddedServices::drain() {
  ads_.drain();
  games_.drain();
  cloud_.drain();
  push_.drain();
  analytics_.drain();
}

}  // namespace s3d
