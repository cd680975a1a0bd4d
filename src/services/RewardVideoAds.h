// The rewarded video wrapper: loads a rewarded ad, shows it at once or on
// request, and reports through AdManager::OnAdEnd the reward (AdRwdGiven)
// and every other end (closed, failed to load or to show: AdError). A video
// watched to the end raises AdRwdGiven, then AdError "Ad Closed" when the
// player closes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/AdNetwork.h"

class AdManager;

namespace Ads {

class RewardVideoAds {
 public:
  explicit RewardVideoAds(AdManager& adManager);
  ~RewardVideoAds();

  std::unique_ptr<s3d::RewardedAd> rewardedAd;
  bool loadAdnow = true;
  bool isAdLoaded = false;
  // The unit last given; the network's published test rewarded unit until then.
  std::string videoAdId;
  AdManager* _adManager;

  void LoadAd(std::string rwdAdId, bool loadNow);
  void ShowAd();
  void CleanAds();

 private:
  void HandleRewardedAdLoaded(unsigned serial);
  void HandleUserEarnedReward(unsigned serial, s3d::AdReward reward);
  void HandleRewardedAdClosed(unsigned serial);
  void HandleRewardedAdFailedToLoad(unsigned serial, std::string message);
  void HandleRewardedAdFailedToShow(unsigned serial, std::string message);
  void dropAd();
  void forgetVideo(unsigned serial);

  // Dropping the ad once it was asked to show does not stop the video: the
  // network keeps it on screen until the player closes it, and its reward
  // and its end (the close, or the failure to show) still count. Such ads
  // wait here until that end has been reported, even when it is already
  // on its way when the ad is dropped.
  struct Playing {
    std::unique_ptr<s3d::RewardedAd> ad;
    unsigned serial;
  };
  std::vector<Playing> playing_;
  unsigned serial_ = 0;  // of rewardedAd; 0 when there is none
  unsigned nextSerial_ = 0;
  bool currentShown_ = false;  // rewardedAd was asked to show
};

}  // namespace Ads
