/*
 * Holds one current rewarded ad and passes its reward or end on to the AdManager. LoadAd gives
 * each ad a new serial, and the handlers compare theirs with serial_ to tell the current ad from
 * one dropped earlier. Once ShowAd has marked the ad as shown, dropAd parks it in playing_ instead
 * of releasing it, so its later events still arrive; forgetVideo removes it after its end.
 */
#include "services/RewardVideoAds.h"

#include <algorithm>
#include <utility>

#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "services/AdManager.h"
#include "services/ServiceSettings.h"

namespace Ads {

RewardVideoAds::RewardVideoAds(AdManager& adManager)
    : videoAdId(ServiceSettings::current().testRewardedUnit), _adManager(&adManager) {}

RewardVideoAds::~RewardVideoAds() = default;

void RewardVideoAds::LoadAd(std::string rwdAdId, bool loadNow) {
  // An empty id keeps the unit used last.
  if (!rwdAdId.empty()) videoAdId = std::move(rwdAdId);
  loadAdnow = loadNow;
  isAdLoaded = false;
  dropAd();
  rewardedAd = s3d::Services::ads().createRewardedAd(videoAdId);
  const unsigned serial = serial_ = ++nextSerial_;
  // Each handler learns which ad spoke: a video dropped while it plays
  // still reports its reward and its close.
  rewardedAd->onAdLoaded().subscribe(this, [this, serial] { HandleRewardedAdLoaded(serial); });
  rewardedAd->onUserEarnedReward().subscribe(
      this, [this, serial](s3d::AdReward reward) { HandleUserEarnedReward(serial, std::move(reward)); });
  rewardedAd->onAdClosed().subscribe(this, [this, serial] { HandleRewardedAdClosed(serial); });
  rewardedAd->onAdFailedToLoad().subscribe(
      this, [this, serial](std::string message) { HandleRewardedAdFailedToLoad(serial, std::move(message)); });
  rewardedAd->onAdFailedToShow().subscribe(
      this, [this, serial](std::string message) { HandleRewardedAdFailedToShow(serial, std::move(message)); });
  rewardedAd->loadAd(s3d::AdRequest{});
}

void RewardVideoAds::ShowAd() {
  if (rewardedAd && rewardedAd->isLoaded()) {
    currentShown_ = true;
    rewardedAd->show();
  }
}

void RewardVideoAds::CleanAds() {
  isAdLoaded = false;
  dropAd();
}

// Always leaves no current ad: serial_ becomes 0, which no ad carries because LoadAd increments
// nextSerial_ before using it.
void RewardVideoAds::dropAd() {
  if (rewardedAd && currentShown_) playing_.push_back({std::move(rewardedAd), serial_});
  rewardedAd.reset();
  serial_ = 0;
  currentShown_ = false;
}

void RewardVideoAds::forgetVideo(unsigned serial) {
  std::erase_if(playing_, [serial](const Playing& p) { return p.serial == serial; });
}

void RewardVideoAds::HandleRewardedAdLoaded(unsigned serial) {
  s3d::log::debug("Orvek---HandleRewardedAdLoaded event received");
  if (serial != serial_) return;
  isAdLoaded = true;
  if (loadAdnow) ShowAd();
}

void RewardVideoAds::HandleUserEarnedReward(unsigned serial, s3d::AdReward reward) {
  s3d::log::debug("HandleRewardedAdRewarded event received for {} {}", reward.amount, reward.type);
  // Raised before the serial check because a subscriber may call LoadAd or CleanAds from here;
  // serial_ must be read afterwards, or the new ad would be dropped.
  _adManager->TriggerOnAdEnd("Ad Can be reward now", AdManager::AdEndStatus::AdRwdGiven);
  if (serial != serial_) return;
  isAdLoaded = false;
  // The video is still on screen, so this parks it. With serial 1, the ad moves to playing_ and
  // serial_ becomes 0; the later close still reports "Ad Closed", skips the current-ad branch as 1
  // is not 0, and forgetVideo(1) releases it.
  dropAd();
}

void RewardVideoAds::HandleRewardedAdClosed(unsigned serial) {
  s3d::log::debug("HandleRewardedAdClosed event received");
  _adManager->TriggerOnAdEnd("Ad Closed", AdManager::AdEndStatus::AdError);
  if (serial == serial_) {
    isAdLoaded = false;
    currentShown_ = false;  // ended: nothing left to wait for
    dropAd();
  }
  forgetVideo(serial);
}

void RewardVideoAds::HandleRewardedAdFailedToLoad(unsigned serial, std::string message) {
  s3d::log::debug("HandleRewardedAdFailedToLoad event received with message: {}", message);
  _adManager->TriggerOnAdEnd(std::move(message), AdManager::AdEndStatus::AdError);
  if (serial != serial_) return;
  isAdLoaded = false;
  dropAd();
}

void RewardVideoAds::HandleRewardedAdFailedToShow(unsigned serial, std::string message) {
  s3d::log::debug("HandleRewardedAdFailedToShow event received with message: {}", message);
  _adManager->TriggerOnAdEnd(std::move(message), AdManager::AdEndStatus::AdError);
  if (serial == serial_) {
    isAdLoaded = false;
    currentShown_ = false;
    dropAd();
  }
  // Covers an ad that was dropped after it was asked to show; for the current ad there is nothing
  // parked to remove.
  forgetVideo(serial);
}

}  // namespace Ads
