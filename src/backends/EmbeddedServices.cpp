#include "backends/EmbeddedServices.h"

#include <utility>

#include "backends/games/ServerLeaderboard.h"
#include "platform/services/Services.h"

namespace s3d {

LocalGamePlatformConfig EmbeddedServices::gamesOn(LocalGamePlatformConfig games,
                                                  const std::shared_ptr<net::RecordsLink>& link) {
  if (!link) return games;
  games.keeper = std::make_shared<games::ServerLeaderboard>(link);
  // The player and the leaderboards then wait on the network: never on the
  // main thread, not even in a headless run, whose frames would stall for
  // a whole round trip (seconds when the server does not answer). Results
  // still reach the frame through the main thread's queue.
  games.worker = WorkerMode::Thread;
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
