// Developer screen for the three ad kinds: its public operations are the
// buttons of the service test scene; txt counts the rewards earned while
// the screen has been open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "services/AdManager.h"

namespace s3d {
class Text;
}
class GameServiceHandler;

class SampleAdUIScripts : public s3d::Script {
 public:
  explicit SampleAdUIScripts(s3d::GameObject& owner);

  // Taken from GameServiceHandler::instance->adsManager before the first
  // frame; empty when there are no services (the buttons then do nothing).
  AdManager* adManager = nullptr;
  s3d::Ref<s3d::Text> txt;  // set in the scene
  std::int32_t adRwdTimes = 0;

  void ShowBannerAd();
  void LoadAndPlayFullScreenAd();
  void LoadFullScreenAd();
  void ShowFullScreenAd();
  void LoadAndPlayRwdSAdd();
  void LoadRwdAd();
  void ShowRwdAd();

 protected:
  void start() override;
  void onDestroy() override;

 private:
  void OnAdEnds(std::string message, AdManager::AdEndStatus status);
  // adManager while its owner still lives, else nothing.
  AdManager* manager() const;

  s3d::Ref<GameServiceHandler> owner_;
};
