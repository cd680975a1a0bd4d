// The one advertising facade the game calls: a banner at the top or bottom
// of the screen, an interstitial and a rewarded video, through the ad
// network. It owns one wrapper per kind, picks the game's units or the
// network's published test units, and tells OnAdEnd's subscribers how an
// interstitial or rewarded video ended. Made by GameServiceHandler and
// reached as GameServiceHandler::instance->adsManager.
//
// The network's events, and so OnAdEnd, arrive on the main thread between
// frames, so a subscriber may load a scene or change screens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/StaticEvent.h"

class BannerAd;
// Kept apart from the other scripts, as the interstitial and the rewarded
// video always were; not "Script::Ads", which would clash with s3d::Script.
namespace Ads {
class FullScreenAd;
class RewardVideoAds;
}  // namespace Ads

class AdManager {
 public:
  enum class AdEndStatus { AdClose = 1, AdFinished = 2, AdRwdGiven = 3, AdError = 4, DummySent = 5 };
  // The handler type of OnAdEnd.
  using OnAdEnds = std::function<void(std::string messageStr, AdEndStatus adStatus)>;

  AdManager();
  ~AdManager();
  AdManager(const AdManager&) = delete;
  AdManager& operator=(const AdManager&) = delete;

  std::string adUnitId;  // the application identifier; empty: advertising is off
  std::string bannerId;
  std::string fullBannerId;
  std::string rwdVideoId;
  bool isTesting = false;
  std::unique_ptr<BannerAd> bannerAd;
  std::unique_ptr<Ads::FullScreenAd> fullScreenAd;
  std::unique_ptr<Ads::RewardVideoAds> rwdVideoAd;

  // Subscribers told of every end of an interstitial or rewarded video:
  // AdManager::OnAdEnd.subscribe(this, &MyScript::onAdEnd).
  static inline s3d::StaticEvent<std::string, AdEndStatus> OnAdEnd;

  void InitAds(bool _isTesting, std::string _adUnitId, std::string _bannerId, std::string _fullBannerId,
               std::string _rwdVideoId);
  void ClearAds();
  void LoadBannerAd(bool isTopPostion);
  void LoadFullScreenAd(bool loadNow);
  bool isFullScreenAdLoaded() const;
  void ShowFullScreenAd();
  void LoadRwdVideo(bool loadNow);
  bool isRwdVideoLoaded() const;
  void ShowRwdAd();
  void TriggerOnAdEnd(std::string message, AdEndStatus adStatus);

  // "AdFinished" and the like, for log lines.
  static const char* statusName(AdEndStatus status);
};
