// The interstitial wrapper: loads a full-screen ad, shows it at once or on
// request, and reports its end (closed: AdFinished; failed to load:
// AdError) through AdManager::OnAdEnd.
//
// An interstitial that was asked to show and is then replaced (a new
// LoadAd) or cleared stays with the wrapper until the player has closed it,
// and its close is reported like any other: whoever waits for the end of
// the ad on screen always hears it.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
  void HandleOnAdLoaded(unsigned serial);
  void HandleOnAdFailedToLoad(unsigned serial, std::string message);
  void HandleOnAdClosed(unsigned serial);
  void dropAd();

  // Shown ads that were replaced or cleared, until their close arrives.
  struct Shown {
    std::unique_ptr<s3d::InterstitialAd> ad;
    unsigned serial;
  };
  std::vector<Shown> shown_;
  // Names interstitialAd (0: none). Each handler knows the serial of the ad
  // that spoke, so that after raising OnAdEnd it can tell whether a
  // subscriber already replaced or dropped that ad; the new ad stays.
  unsigned serial_ = 0;
  unsigned nextSerial_ = 0;
  bool currentShown_ = false;  // interstitialAd was asked to show
};

}  // namespace Ads
