/*
 * Connects the test screen's buttons to the AdManager owned by GameServiceHandler and counts
 * rewards. start() remembers both the manager and its owner, and each button goes through
 * manager(), which checks the two again before the call. Rewards come back through the static
 * AdManager::OnAdEnd, subscribed in start() and released in onDestroy().
 */
#include "services/SampleAdUIScripts.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Text.h"
#include "services/GameServiceHandler.h"

SampleAdUIScripts::SampleAdUIScripts(s3d::GameObject& owner) : s3d::Script(owner) {
  registerOperation("ShowBannerAd", [this] { ShowBannerAd(); });
  registerOperation("LoadAndPlayFullScreenAd", [this] { LoadAndPlayFullScreenAd(); });
  registerOperation("LoadFullScreenAd", [this] { LoadFullScreenAd(); });
  registerOperation("ShowFullScreenAd", [this] { ShowFullScreenAd(); });
  registerOperation("LoadAndPlayRwdSAdd", [this] { LoadAndPlayRwdSAdd(); });
  registerOperation("LoadRwdAd", [this] { LoadRwdAd(); });
  registerOperation("ShowRwdAd", [this] { ShowRwdAd(); });
}

void SampleAdUIScripts::start() {
  GameServiceHandler* handler = GameServiceHandler::instance.get();
  s3d::log::debug("Orvek--SampleAdUIScripts--{}", handler ? handler->gameObject().name() : std::string("null"));
  // Leaving here keeps owner_ empty, so manager() returns null and the buttons do nothing.
  if (!handler || !handler->adsManager) return;
  owner_ = handler;
  adManager = handler->adsManager.get();
  AdManager::OnAdEnd.subscribe(this, &SampleAdUIScripts::OnAdEnds);
}

void SampleAdUIScripts::onDestroy() { AdManager::OnAdEnd.unsubscribe(this, &SampleAdUIScripts::OnAdEnds); }

AdManager* SampleAdUIScripts::manager() const {
  // adManager is a plain pointer and cannot tell that its object is gone. It is returned only
  // while the owner exists and still holds that same manager.
  GameServiceHandler* handler = owner_.get();
  return handler && handler->adsManager.get() == adManager ? adManager : nullptr;
}

void SampleAdUIScripts::ShowBannerAd() {
  if (AdManager* ads = manager()) ads->LoadBannerAd(true);
}

void SampleAdUIScripts::LoadAndPlayFullScreenAd() {
  if (AdManager* ads = manager()) ads->LoadFullScreenAd(true);
}

void SampleAdUIScripts::LoadFullScreenAd() {
  if (AdManager* ads = manager()) ads->LoadFullScreenAd(false);
}

void SampleAdUIScripts::ShowFullScreenAd() {
  // A press before loading has finished is ignored, not remembered; LoadAndPlayFullScreenAd is the
  // way to show an ad as soon as it is ready.
  if (AdManager* ads = manager(); ads && ads->isFullScreenAdLoaded()) ads->ShowFullScreenAd();
}

void SampleAdUIScripts::LoadAndPlayRwdSAdd() {
  if (AdManager* ads = manager()) ads->LoadRwdVideo(true);
}

void SampleAdUIScripts::LoadRwdAd() {
  if (AdManager* ads = manager()) ads->LoadRwdVideo(false);
}

void SampleAdUIScripts::ShowRwdAd() {
  if (AdManager* ads = manager(); ads && ads->isRwdVideoLoaded()) ads->ShowRwdAd();
}

void SampleAdUIScripts::OnAdEnds(std::string /*message*/, AdManager::AdEndStatus status) {
  // A video watched to the end raises AdRwdGiven and then AdError on closing, so this filter
  // counts it once.
  if (status != AdManager::AdEndStatus::AdRwdGiven) return;
  ++adRwdTimes;
  if (s3d::Text* label = txt.get()) label->setText(std::to_string(adRwdTimes));
}
