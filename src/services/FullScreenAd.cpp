#include "services/FullScreenAd.h"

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
  interstitialAd->onAdLoaded().subscribe(this, &FullScreenAd::HandleOnAdLoaded);
  interstitialAd->onAdFailedToLoad().subscribe(this, &FullScreenAd::HandleOnAdFailedToLoad);
  interstitialAd->onAdClosed().subscribe(this, &FullScreenAd::HandleOnAdClosed);
  interstitialAd->loadAd(s3d::AdRequest{});
}

void FullScreenAd::ShowAD() {
  if (interstitialAd && interstitialAd->isLoaded()) interstitialAd->show();
}

void FullScreenAd::cleanAds() {
  isAdLoaded = false;
  dropAd();
}

void FullScreenAd::dropAd() {
  ++generation_;
  if (!interstitialAd) return;
  interstitialAd->destroy();
  interstitialAd.reset();
}

void FullScreenAd::HandleOnAdLoaded() {
  s3d::log::debug("Orvek--HandleOnAdLoaded**");
  isAdLoaded = true;
  if (loadAdnow) ShowAD();
}

void FullScreenAd::HandleOnAdFailedToLoad(std::string message) {
  s3d::log::debug("Orvek--HandleOnAdFailedToLoad**{}", message);
  const unsigned before = generation_;
  _adManager->TriggerOnAdEnd(std::move(message), AdManager::AdEndStatus::AdError);
  // A subscriber may already have cleared the ads or asked for a new one;
  // that new ad is not this one and stays.
  if (generation_ != before) return;
  isAdLoaded = false;
  dropAd();
}

void FullScreenAd::HandleOnAdClosed() {
  s3d::log::debug("Orvek--HandleAdClosed event received");
  const unsigned before = generation_;
  _adManager->TriggerOnAdEnd("Ad Ended", AdManager::AdEndStatus::AdFinished);
  if (generation_ != before) return;
  isAdLoaded = false;
  dropAd();
}

}  // namespace Ads
