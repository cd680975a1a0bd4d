// Our own advertising network: it serves house promotions (the sister game,
// this game) as banners, interstitials and rewarded videos, drawn with the
// engine's widgets on a canvas of its own. Its published test units always
// serve, with creatives marked as test ads; other units serve only when the
// network knows them (the game's own units, from the settings).
//
// A load takes a moment (loadSeconds of unscaled time) and fails with a
// message when the network is unreachable, the unit is unknown or the
// network was not initialised. An interstitial stays up until the player
// closes it; a rewarded video plays for rewardedPlaySeconds, grants its
// reward, then waits to be closed. With autoCloseSeconds >= 0 (headless
// runs) a full-screen ad closes itself that long after it can be closed.
//
// The fetch runs on the network's worker thread; every event reaches the
// game on the main thread (see platform/services/AdNetwork.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/ServiceWorker.h"
#include "platform/services/AdNetwork.h"

namespace s3d {

enum class AdFormat { Banner, Interstitial, Rewarded };

// One promotion: what it says and where a click takes the player.
struct HouseCreative {
  std::string title;
  std::string text;
  std::string url;
};

struct HouseAdConfig {
  // The publishers' units the network serves, with their kinds.
  std::map<std::string, AdFormat> units;
  // Published test units: they always serve, and say so on the creative.
  std::string testBannerUnit;
  std::string testInterstitialUnit;
  std::string testRewardedUnit;
  // Served in turn.
  std::vector<HouseCreative> creatives;
  // The delays: the game's own come from its ServiceSettings, their one
  // owner; unset, a load answers on the next frame.
  double loadSeconds = 0;
  double rewardedPlaySeconds = 0;
  double autoCloseSeconds = -1;  // negative: wait for the player
  AdReward reward{10, "coins"};
  WorkerMode worker = WorkerMode::Thread;
};

// Names of the overlay's objects, for tests and the front end.
namespace houseads {
inline constexpr const char* kBannerObject = "HouseAdBanner";
inline constexpr const char* kInterstitialObject = "HouseAdInterstitial";
// A full-screen ad's action takes presses only this long (unscaled
// seconds) after the ad appears.
inline constexpr double kActionArmSeconds = 0.8;
// Shown on the ad when a click could not open its page.
inline constexpr const char* kCannotOpenText = "This page cannot be opened on this device.";
inline constexpr const char* kRewardedObject = "HouseAdRewarded";
inline constexpr const char* kCloseButton = "HouseAdClose";
inline constexpr const char* kOpenButton = "HouseAdOpen";
inline constexpr const char* kTestBadge = "HouseAdTestBadge";
inline constexpr const char* kProgressBar = "HouseAdProgress";
inline constexpr const char* kTestBadgeText = "Test Ad";
}  // namespace houseads

class HouseAdNetwork final : public AdNetwork {
 public:
  explicit HouseAdNetwork(HouseAdConfig config);
  ~HouseAdNetwork() override;

  void initialize(const std::string& applicationId) override;
  bool initialized() const override;
  std::unique_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
  std::unique_ptr<RewardedAd> createRewardedAd(const std::string& unitId) override;

  // "house:PUBLISHER:app:NAME", the publisher and the name 1 to 32 of a-z,
  // 0-9 and '-'.
  static bool isApplicationId(std::string_view text);
  // The same with "unit" for "app".
  static bool isUnitId(std::string_view text);

  // Waits until the worker has fetched everything asked for (tests).
  void drain();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace s3d
