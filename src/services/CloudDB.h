// Player records in the realtime cloud JSON database. init waits for the
// cloud application's bootstrap check, then takes the database; afterwards
// StoreOnDB writes a CloudPlayerData as raw JSON at a key path and
// LoadServerData reads one back, telling OnCloudReadValue (the record) or
// OnCloudErr ("Value not found"). Both events are raised on the main thread
// by a timed routine that checks the pending read once per frame. Sits on
// the same object as GameServiceHandler, which starts it.
//
// The records travel as JSON: one compact object per record, members in
// field order. CloudPlayerData carries a CommonData's JSON text and the
// UserLevelData texts joined with "_".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Routine.h"
#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"
#include "platform/records/Record.h"
#include "platform/services/CloudDatabase.h"

struct CloudPlayerData {
  std::string cmData;
  std::string userLvlData;
};
S3D_RECORD(CloudPlayerData, cmData, userLvlData)

struct CommonData {
  std::string userName;
  std::int32_t userCurrentLevel = 0;
  std::int32_t userScore = 0;
};
S3D_RECORD(CommonData, userName, userCurrentLevel, userScore)

struct UserLevelData {
  std::int32_t levelNo = 0;
  std::int32_t startCount = 0;
};
S3D_RECORD(UserLevelData, levelNo, startCount)

class CloudDB : public s3d::Script {
 public:
  using OnCloudReadValueEvent = std::function<void(CloudPlayerData playerData)>;
  using OnCloudErrorEvent = std::function<void(std::string err)>;

  explicit CloudDB(s3d::GameObject& owner) : s3d::Script(owner) {}

  // Raised once, when the bootstrap check has ended without error; its
  // listeners are set in the scene. The database is taken just after, so a
  // listener that uses it at once finds none yet.
  s3d::StaticEvent<> OnCloudInit;
  static inline s3d::StaticEvent<CloudPlayerData> OnCloudReadValue;
  static inline s3d::StaticEvent<std::string> OnCloudErr;

  void init(std::string cloudDBURL);
  void StoreOnDB(CloudPlayerData pData, std::string keyId);
  void LoadServerData(std::string keyId);

 private:
  s3d::Routine LoadDBDataNow(std::string keyId);
  // The record at the path, no record when there is none, or an error.
  s3d::Pending<std::optional<CloudPlayerData>> ReadValue(const std::string& keyId);

  // The default database, once the bootstrap check has ended without error.
  // Held weakly, like a reference to a scene object: it reads empty once the
  // cloud application that owns the database has gone.
  static inline std::weak_ptr<s3d::CloudDatabase> cloudDB;
};
