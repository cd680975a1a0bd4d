/*
 * Keeps one banner view and replaces it on each load. LoadAd clears the old view, settles the
 * unit, then creates, subscribes and requests in that order. A failed load clears the view again
 * and is not retried here.
 */
#include "services/BannerAd.h"

#include <utility>

#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "services/AdManager.h"
#include "services/ServiceSettings.h"

BannerAd::BannerAd(AdManager& adManager)
    : _adManager(&adManager), bannerId(ServiceSettings::current().testBannerUnit) {}

BannerAd::~BannerAd() = default;

void BannerAd::LoadAd(std::string bannerAdID, bool isBannerTop) {
  // At most one banner: the earlier one goes before the next is made.
  cleanAds();
  // An empty identifier keeps the remembered unit, which starts as the test unit from the
  // settings.
  if (!bannerAdID.empty()) bannerId = std::move(bannerAdID);
  s3d::log::debug("Orvek--LoadAd**bannerAdID**{}", bannerId);
  bannerView = s3d::Services::ads().createBanner(bannerId, s3d::AdSize::banner(),
                                                 isBannerTop ? s3d::AdPosition::Top : s3d::AdPosition::Bottom);
  // Subscribed before the request, so that neither outcome can arrive unheard.
  bannerView->onAdLoaded().subscribe(this, &BannerAd::HandleOnAdLoaded);
  bannerView->onAdFailedToLoad().subscribe(this, &BannerAd::HandleOnAdFailedToLoad);
  bannerView->loadAd(s3d::AdRequest{});
}

void BannerAd::cleanAds() {
  // Makes a second call harmless, which LoadAd relies on for its first banner.
  if (!bannerView) return;
  bannerView->destroy();
  bannerView.reset();
}

void BannerAd::HandleOnAdLoaded() { s3d::log::debug("Orvek--HandleOnAdLoaded**"); }

void BannerAd::HandleOnAdFailedToLoad(std::string message) {
  s3d::log::debug("Orvek--HandleOnAdFailedToLoad**{}", message);
  cleanAds();
}
