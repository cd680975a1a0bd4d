// The one long-lived services object. When created it keeps the screen
// awake, starts push messages, signs the player in to the game-services
// platform, sets up advertising and opens the cloud database; afterwards
// the game reaches its services through it:
//   GameServiceHandler::instance->adsManager->LoadBannerAd(false);
//   GameServiceHandler::instance->GetServiceUserName();
//   GameServiceHandler::isNetAvailable();
// A second handler (a scene loaded again) destroys itself before it starts
// anything, so the services start once per process. The CloudDB script must
// sit on the same object, added before this one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/services/GamePlatform.h"

class AdManager;
class CloudDB;
class PushNotificaiton;

class GameServiceHandler : public s3d::Script {
 public:
  // The settings' fields start from ServiceSettings::current().
  explicit GameServiceHandler(s3d::GameObject& owner);
  ~GameServiceHandler() override;

  static inline s3d::Ref<GameServiceHandler> instance;

 private:
  std::unique_ptr<PushNotificaiton> cloudPush;
  s3d::GamePlatform* servicePlatform = nullptr;

 public:
  s3d::Ref<CloudDB> cloudDb;
  std::unique_ptr<AdManager> adsManager;
  std::string userId = "failedId123";
  std::string userName = "failedUser";

  // Set in the scene: the game's accounts with the outside services.
  std::string leaderBoardId;
  std::string cloudDBURL;
  bool isAdsTesting = false;
  std::string aAdUnitId;
  std::string iOsAdUnitId;
  std::string aBannerId;
  std::string aFullBannerId;
  std::string aRwdVideoId;
  std::string iOsBannerId;
  std::string iOsFullBannerId;
  std::string iOsRwdVideoId;

  // userName, or the empty text while nobody has signed in.
  std::string GetServiceUserName() const;
  void PostScroreToLeaderBoard(std::int64_t newScore);
  void ShowLeaderBoard();
  // Any network reachable (mobile data or local network).
  static bool isNetAvailable();

 protected:
  void awake() override;

 private:
  void InitClass();
  void DoServiceLogin();
  void InitAds();
  void OnSignInComplete(bool success);
  void OnScoreReported(bool success);

  // One completion handler serves every score report; made on first use.
  std::function<void(bool)> scoreReportHandler_;
};
