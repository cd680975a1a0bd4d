// Developer screen for the leaderboard and the cloud player records: its
// public operations are the buttons of the service test scene.
#pragma once

#include <string>

#include "platform/core/Script.h"
#include "services/CloudDB.h"

class SampleUIScripts : public s3d::Script {
 public:
  explicit SampleUIScripts(s3d::GameObject& owner);

  void PostScroreToLeaderBoard();
  void ShowLeaderBoard();
  void StoreOnDB();
  void LoadServerData();
  void LoadGame();

 protected:
  void start() override;
  void onDestroy() override;

 private:
  void OnReadValue(CloudPlayerData pData);
  void OnCloudError(std::string errStr);

  std::string dbKey = "User_";
};
