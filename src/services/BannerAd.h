// The banner wrapper: at most one banner view at a time, at the top or the
// bottom of the screen, shown by the network as soon as it has loaded. A
// banner never raises AdManager::OnAdEnd.
#pragma once

#include <memory>
#include <string>

#include "platform/services/AdNetwork.h"

class AdManager;

class BannerAd {
 public:
  explicit BannerAd(AdManager& adManager);
  ~BannerAd();

  std::unique_ptr<s3d::BannerView> bannerView;
  AdManager* _adManager;
  // The unit last given; the network's published test banner until then.
  std::string bannerId;

  void LoadAd(std::string bannerAdID, bool isBannerTop);
  void cleanAds();

 private:
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(std::string message);
};
