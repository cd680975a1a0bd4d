/*
 * Brings up the outside services once, from awake(), and then serves as the game's way to them.
 * InitClass starts push messages, sign-in, ads and the cloud database in that order, but does not
 * wait for the sign-in: its result comes back through OnSignInComplete, which fills userId and
 * userName. Until then both fields hold their placeholder values, and score posting depends on the
 * platform's own authenticated state.
 */
#include "services/GameServiceHandler.h"

#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "services/AdManager.h"
#include "services/CloudDB.h"
#include "services/PushNotificaiton.h"
#include "services/ServiceSettings.h"

GameServiceHandler::GameServiceHandler(s3d::GameObject& owner) : s3d::Script(owner) {
  // The settings are copied here rather than in awake(), so a field set between construction and
  // awake() is the value that InitClass uses.
  const ServiceSettings& s = ServiceSettings::current();
  leaderBoardId = s.leaderBoardId;
  cloudDBURL = s.cloudDBURL;
  isAdsTesting = s.isAdsTesting;
  aAdUnitId = s.aAdUnitId;
  iOsAdUnitId = s.iOsAdUnitId;
  aBannerId = s.aBannerId;
  aFullBannerId = s.aFullBannerId;
  aRwdVideoId = s.aRwdVideoId;
  iOsBannerId = s.iOsBannerId;
  iOsFullBannerId = s.iOsFullBannerId;
  iOsRwdVideoId = s.iOsRwdVideoId;
}

GameServiceHandler::~GameServiceHandler() = default;

void GameServiceHandler::awake() {
  s3d::log::debug("Orvek--GameServiceHandler instance: {}",
                  instance ? instance->gameObject().name() : std::string("null"));
  // The early return matters as much as the destroy call: without it the duplicate would run
  // InitClass and start a second set of services.
  if (instance) {
    s3d::destroy(gameObject());
    return;
  }
  s3d::Device::setKeepScreenAwake(true);
  // Set before InitClass, so code that runs during the start-up can already reach the handler
  // through instance.
  instance = this;
  InitClass();
  s3d::dontDestroyOnLoad(gameObject());
}

void GameServiceHandler::InitClass() {
  s3d::log::debug("Orvek--InitClass--push");
  cloudPush = std::make_unique<PushNotificaiton>();
  cloudPush->StartPushNotification();
  s3d::log::debug("Orvek--InitClass--login");
  DoServiceLogin();
  s3d::log::debug("Orvek--InitClass--ads");
  InitAds();
  s3d::log::debug("Orvek--InitClass--cloud");
  cloudDb = getComponent<CloudDB>();
  // Without a CloudDB the other services stay up and cloudDb stays empty, so callers must test it
  // before use.
  if (CloudDB* db = cloudDb.get()) {
    db->init(cloudDBURL);
  } else {
    s3d::log::error("GameServiceHandler on \"{}\" has no CloudDB beside it; cloud records are off",
                    gameObject().name());
  }
  s3d::log::debug("Orvek--InitClass--done");
}

void GameServiceHandler::DoServiceLogin() {
  // The platform is configured and activated on the first call; a later call would skip this and
  // just authenticate again.
  if (servicePlatform == nullptr) {
    s3d::GamePlatform& platform = s3d::Services::gamePlatform();
    platform.initialize(s3d::ClientConfiguration::defaults());
    platform.setDebugLogEnabled(true);
    servicePlatform = &platform.activate();
  }
  // The answer may come after this object is destroyed, so the callback holds a Ref and does
  // nothing when it is empty.
  servicePlatform->authenticate([self = s3d::Ref<GameServiceHandler>(this)](bool success) {
    if (GameServiceHandler* me = self.get()) me->OnSignInComplete(success);
  });
}

void GameServiceHandler::OnSignInComplete(bool success) {
  const bool authenticated = servicePlatform != nullptr && servicePlatform->authenticated();
  s3d::log::debug("Orvek--SignIn--{}--{}", success, authenticated);
  if (!success) {
    s3d::log::debug("--orvek--LoginFailed");
    return;
  }
  // Reached on success alone, so a failed sign-in leaves the earlier id and name in place.
  userId = servicePlatform->userId();
  userName = servicePlatform->userName();
  s3d::log::debug("--orvek--LoginSucess");
}

void GameServiceHandler::InitAds() {
  s3d::log::debug("Orvek--InitAds");
  adsManager = std::make_unique<AdManager>();
  adsManager->InitAds(isAdsTesting, aAdUnitId, aBannerId, aFullBannerId, aRwdVideoId);
}

// The literal must stay equal to the initial value of userName in the header, because that
// comparison is how a missing sign-in is recognised.
std::string GameServiceHandler::GetServiceUserName() const { return userName != "failedUser" ? userName : ""; }

void GameServiceHandler::PostScroreToLeaderBoard(std::int64_t newScore) {
  const bool authenticated = servicePlatform != nullptr && servicePlatform->authenticated();
  s3d::log::debug("orvek--PostScroreToLeaderBoard--{}", authenticated);
  // A score posted before sign-in is dropped, not queued; the caller has to post it again.
  if (!authenticated) {
    s3d::log::debug("orvek--PostScroreToLeaderBoard-----notSignin--");
    return;
  }
  if (!scoreReportHandler_) {
    scoreReportHandler_ = [self = s3d::Ref<GameServiceHandler>(this)](bool success) {
      if (GameServiceHandler* me = self.get()) me->OnScoreReported(success);
    };
  }
  servicePlatform->reportScore(newScore, leaderBoardId, scoreReportHandler_);
}

void GameServiceHandler::OnScoreReported(bool success) {
  s3d::log::debug("orvek--ReportScore-----callback--{}", success ? "True" : "False");
  if (success) {
    s3d::log::debug("orvek--ReportScore-----success--{}", success ? "True" : "False");
  } else {
    s3d::log::debug("orvek--ReportScore-----Error--");
  }
}

void GameServiceHandler::ShowLeaderBoard() {
  s3d::log::debug("Orvek--ShowLeaderBoard--{}", servicePlatform != nullptr ? servicePlatform->describe() : "null");
  if (servicePlatform == nullptr) return;
  servicePlatform->showLeaderboard(leaderBoardId);
}

bool GameServiceHandler::isNetAvailable() { return s3d::Device::reachability() != s3d::Reachability::NotReachable; }
