#include "backends/EmbeddedServices.h"

#include <utility>

#include "backends/games/ServerLeaderboard.h"
#include "platform/services/Services.h"

namespace s3d {

LocalGamePlatformConfig EmbeddedServices::gamesOn(LocalGamePlatformConfig games,
                                                  const std::shared_ptr<net::RecordsLink>& link) {
  if (link) games.keeper = std::make_shared<games::ServerLeaderboard>(link);
  return games;
}

EmbeddedServices::EmbeddedServices(EmbeddedServicesConfig config)
    : link_(config.server ? std::make_shared<net::RecordsLink>(*config.server) : nullptr),
      ads_(std::move(config.ads)),
      games_(gamesOn(std::move(config.games), link_)),
      cloud_(std::move(config.cloud)),
      push_(std::move(config.push)),
      analytics_(std::move(config.analytics)) {
  if (link_) serverCloud_ = std::make_unique<ServerCloud>(link_);
  Services::setAds(&ads_);
  Services::setGamePlatform(&games_);
  if (serverCloud_) {
    Services::setCloud(serverCloud_.get());
  } else {
    Services::setCloud(&cloud_);
  }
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
