#include "services/FullScreenAd.h"

#include <algorithm>
#include <utility>

#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "services/AdManager.h"
#include "services/ServiceSettings.h"

namespace Ads {

FullScreenAd::FullScreenAd(AdManager& adManager)
    : interstitialAdId(ServiceSettings::current().testInterstitialUnit), _adManager(&adManager) {}

FullScreenAd::~FullScreenAd() = default;

void FullScreenAd::LoadAd(std::string fullScreenAdID, bool loadNow) {
  isAdLoaded = false;
  loadAdnow = loadNow;
  if (!fullScreenAdID.empty()) interstitialAdId = std::move(fullScreenAdID);
  s3d::log::debug("Orvek--LoadAd**fullScreenAdID**{}", interstitialAdId);
  dropAd();
  interstitialAd = s3d::Services::ads().createInterstitial(interstitialAdId);
  const unsigned serial = serial_ = ++nextSerial_;
  interstitialAd->onAdLoaded().subscribe(this, [this, serial] { HandleOnAdLoaded(serial); });
  interstitialAd->onAdFailedToLoad().subscribe(
      this, [this, serial](std::string message) { HandleOnAdFailedToLoad(serial, std::move(message)); });
  interstitialAd->onAdClosed().subscribe(this, [this, serial] { HandleOnAdClosed(serial); });
  interstitialAd->loadAd(s3d::AdRequest{});
}

void FullScreenAd::ShowAD() {
  if (interstitialAd && interstitialAd->isLoaded()) {
    currentShown_ = true;
    interstitialAd->show();
  }
}

void FullScreenAd::cleanAds() {
  isAdLoaded = false;
  dropAd();
}

void FullScreenAd::dropAd() {
  if (interstitialAd && currentShown_) {
    // On screen (or waiting for the screen): it goes when the player closes it.
    shown_.push_back({std::move(interstitialAd), serial_});
  } else if (interstitialAd) {
    interstitialAd->destroy();
  }
  interstitialAd.reset();
  serial_ = 0;
  currentShown_ = false;
}

void FullScreenAd::HandleOnAdLoaded(unsigned serial) {
  s3d::log::debug("Orvek--HandleOnAdLoaded**");
  if (serial != serial_) return;
  isAdLoaded = true;
  if (loadAdnow) ShowAD();
}

void FullScreenAd::HandleOnAdFailedToLoad(unsigned serial, std::string message) {
  s3d::log::debug("Orvek--HandleOnAdFailedToLoad**{}", message);
  _adManager->TriggerOnAdEnd(std::move(message), AdManager::AdEndStatus::AdError);
  // A subscriber may already have cleared the ads or asked for a new one;
  // that new ad is not this one and stays.
  if (serial != serial_) return;
  isAdLoaded = false;
  dropAd();
}

void FullScreenAd::HandleOnAdClosed(unsigned serial) {
  s3d::log::debug("Orvek--HandleAdClosed event received");
  _adManager->TriggerOnAdEnd("Ad Ended", AdManager::AdEndStatus::AdFinished);
  if (serial == serial_) {
    isAdLoaded = false;
    currentShown_ = false;  // closed: nothing left to wait for
    dropAd();
  }
  // A replaced or cleared ad that was on screen is done with now.
  std::erase_if(shown_, [serial](const Shown& s) {
    if (s.serial != serial) return false;
    s.ad->destroy();
    return true;
  });
}

}  // namespace Ads
