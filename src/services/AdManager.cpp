/*
 * Routes the game's ad calls to one wrapper per kind of ad. InitAds has to come first: it stores
 * the units and creates the wrappers, and until then loads and shows do nothing and the loaded
 * queries answer false. Loads also need a non-empty application identifier, while showing and
 * clearing need only the wrapper. Ends of ads come back through TriggerOnAdEnd, which passes them
 * to the subscribers.
 */
#include "services/AdManager.h"

#include <utility>

#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "services/BannerAd.h"
#include "services/FullScreenAd.h"
#include "services/RewardVideoAds.h"

// Defined here, where the wrapper types are complete; the header only declares them, and
// unique_ptr needs the full type to delete.
AdManager::AdManager() = default;
AdManager::~AdManager() = default;

void AdManager::InitAds(bool _isTesting, std::string _adUnitId, std::string _bannerId, std::string _fullBannerId,
                        std::string _rwdVideoId) {
  isTesting = _isTesting;
  adUnitId = std::move(_adUnitId);
  bannerId = std::move(_bannerId);
  fullBannerId = std::move(_fullBannerId);
  rwdVideoId = std::move(_rwdVideoId);
  // Returns before any wrapper is made, so on a first call the pointers stay null and later calls
  // fall through their checks.
  if (adUnitId.empty()) {
    s3d::log::debug("Orvek--InitAds: no application identifier, advertising is off");
    return;
  }
  s3d::Services::ads().initialize(adUnitId);
  bannerAd = std::make_unique<BannerAd>(*this);
  fullScreenAd = std::make_unique<Ads::FullScreenAd>(*this);
  rwdVideoAd = std::make_unique<Ads::RewardVideoAds>(*this);
}

// Clears what the wrappers hold but keeps the wrappers, so a later load needs no new InitAds.
void AdManager::ClearAds() {
  if (bannerAd) bannerAd->cleanAds();
  if (fullScreenAd) fullScreenAd->cleanAds();
  if (rwdVideoAd) rwdVideoAd->CleanAds();
}

void AdManager::LoadBannerAd(bool isTopPostion) {
  if (adUnitId.empty() || !bannerAd) return;
  // In test mode the wrapper falls back to the unit it remembers: the
  // published test unit, since no other is ever given then.
  bannerAd->LoadAd(isTesting ? std::string() : bannerId, isTopPostion);
}

void AdManager::LoadFullScreenAd(bool loadNow) {
  if (adUnitId.empty() || !fullScreenAd) return;
  // An empty unit in test mode, as for the banner.
  fullScreenAd->LoadAd(isTesting ? std::string() : fullBannerId, loadNow);
}

bool AdManager::isFullScreenAdLoaded() const { return fullScreenAd && fullScreenAd->isAdLoaded; }

void AdManager::ShowFullScreenAd() {
  if (fullScreenAd) fullScreenAd->ShowAD();
}

void AdManager::LoadRwdVideo(bool loadNow) {
  if (adUnitId.empty() || !rwdVideoAd) return;
  rwdVideoAd->LoadAd(isTesting ? std::string() : rwdVideoId, loadNow);
}

bool AdManager::isRwdVideoLoaded() const { return rwdVideoAd && rwdVideoAd->isAdLoaded; }

void AdManager::ShowRwdAd() {
  if (rwdVideoAd) rwdVideoAd->ShowAd();
}

void AdManager::TriggerOnAdEnd(std::string message, AdEndStatus adStatus) {
  // Logged first, because the next line moves the message away.
  s3d::log::debug("Orvek--TriggerOnAdEnd--{}----{}", message, statusName(adStatus));
  // OnAdEnd is static, so subscribers need no AdManager instance to register.
  OnAdEnd.raise(std::move(message), adStatus);
}

const char* AdManager::statusName(AdEndStatus status) {
  switch (status) {
    case AdEndStatus::AdClose:
      return "AdClose";
    case AdEndStatus::AdFinished:
      return "AdFinished";
    case AdEndStatus::AdRwdGiven:
      return "AdRwdGiven";
    case AdEndStatus::AdError:
      return "AdError";
    case AdEndStatus::DummySent:
      return "DummySent";
  }
  // Reached only by a value cast from outside the enum; the switch covers each named one.
  return "Unknown";
}
