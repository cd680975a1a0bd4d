// The interstitial wrapper: loads a full-screen ad, shows it at once or on
// request, and reports its end (closed: AdFinished; failed to load:
// AdError) through AdManager::OnAdEnd.
#pragma once

#include <memory>
#include <string>

#include "platform/services/AdNetwork.h"

class AdManager;

namespace Ads {

class FullScreenAd {
 public:
  explicit FullScreenAd(AdManager& adManager);
  ~FullScreenAd();

  std::unique_ptr<s3d::InterstitialAd> interstitialAd;
  // The unit last given; the network's published test interstitial until then.
  std::string interstitialAdId;
  AdManager* _adManager;
  bool loadAdnow = false;  // show as soon as loaded
  bool isAdLoaded = false;

  void LoadAd(std::string fullScreenAdID, bool loadNow);
  void ShowAD();
  void cleanAds();

 private:
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(std::string message);
  void HandleOnAdClosed();
  void dropAd();

  // Changes whenever interstitialAd is replaced or dropped, so that a
  // handler can tell whether an OnAdEnd subscriber already did that.
  unsigned generation_ = 0;
};

}  // namespace Ads
