// The advertising network as the game's scripts see it: initialisation with
// the application identifier, banner views, interstitials and rewarded
// videos. A load takes a moment and answers through the ad object's events.
//
// Every event is raised on the main thread, between frames, never inside
// the call that caused it; a handler may load scenes, change screens or drop
// the ad object that raised it. Destroying an ad object (or dropping the
// last owner) takes it off the screen and cancels its pending events.
#pragma once

#include <memory>
#include <string>

#include "platform/core/StaticEvent.h"

namespace s3d {

enum class AdPosition { Top, Bottom };

// A size in device-independent points.
struct AdSize {
  int width = 320;
  int height = 50;
  // The network's standard banner.
  static constexpr AdSize banner() { return {320, 50}; }
};

// The request that goes with every load: no targeting, no extras.
struct AdRequest {};

struct AdReward {
  double amount = 0;
  std::string type;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  // A banner that has loaded is on screen at once; there is no show call.
  virtual StaticEvent<>& onAdLoaded() = 0;
  virtual StaticEvent<std::string>& onAdFailedToLoad() = 0;  // the network's message
  virtual void loadAd(const AdRequest& request) = 0;
  // Off the screen for good; no event follows.
  virtual void destroy() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual StaticEvent<>& onAdLoaded() = 0;
  virtual StaticEvent<std::string>& onAdFailedToLoad() = 0;
  // The player closed the ad.
  virtual StaticEvent<>& onAdClosed() = 0;
  virtual void loadAd(const AdRequest& request) = 0;
  // Loaded and not shown yet.
  virtual bool isLoaded() const = 0;
  // Full screen until the player closes it. Nothing when not loaded.
  virtual void show() = 0;
  virtual void destroy() = 0;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual StaticEvent<>& onAdLoaded() = 0;
  virtual StaticEvent<AdReward>& onUserEarnedReward() = 0;
  virtual StaticEvent<>& onAdClosed() = 0;
  virtual StaticEvent<std::string>& onAdFailedToLoad() = 0;
  virtual StaticEvent<std::string>& onAdFailedToShow() = 0;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Plays the video; the reward follows when it has played to the end, and
  // the ad stays up until the player closes it.
  virtual void show() = 0;
  // Between a show and the close (or the failure to show).
  virtual bool isShowing() const = 0;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  // Must come before any load; loads before it fail with a message.
  virtual void initialize(const std::string& applicationId) = 0;
  virtual bool initialized() const = 0;
  virtual std::unique_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
  virtual std::unique_ptr<RewardedAd> createRewardedAd(const std::string& unitId) = 0;
};

}  // namespace s3d
