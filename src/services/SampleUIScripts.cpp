/*
 * Exercises the leaderboard and the cloud records with fixed sample values. Each service button
 * fetches the handler through services() at the time of the press, so it copes with the handler
 * being absent. StoreOnDB writes one common record and five level records joined by "_";
 * LoadServerData asks for the same key, and the answer arrives through the static CloudDB events
 * in OnReadValue or OnCloudError, which splits and logs nothing more than the received text.
 */
#include "services/SampleUIScripts.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"
#include "services/GameServiceHandler.h"

namespace {

// The handler, or nothing (with a log line) when the services were never started.
GameServiceHandler* services(const char* operation) {
  GameServiceHandler* handler = GameServiceHandler::instance.get();
  if (!handler) s3d::log::warn("SampleUIScripts: {} needs the services object, and there is none", operation);
  return handler;
}

// Returns one part more than there are separators, so the result is never empty: "a_b" gives "a"
// and "b", "a_" gives "a" and an empty part, and empty text gives one empty part.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

SampleUIScripts::SampleUIScripts(s3d::GameObject& owner) : s3d::Script(owner) {
  registerOperation("PostScroreToLeaderBoard", [this] { PostScroreToLeaderBoard(); });
  registerOperation("ShowLeaderBoard", [this] { ShowLeaderBoard(); });
  registerOperation("StoreOnDB", [this] { StoreOnDB(); });
  registerOperation("LoadServerData", [this] { LoadServerData(); });
  registerOperation("LoadGame", [this] { LoadGame(); });
}

void SampleUIScripts::start() {
  // These lists are static and belong to no single database, so subscribing works even when there
  // is no handler yet.
  CloudDB::OnCloudReadValue.subscribe(this, &SampleUIScripts::OnReadValue);
  CloudDB::OnCloudErr.subscribe(this, &SampleUIScripts::OnCloudError);
}

void SampleUIScripts::onDestroy() {
  // Not needed for safety (a destroyed subscriber is skipped), but it keeps
  // the static lists from growing with every visit to the screen.
  CloudDB::OnCloudReadValue.unsubscribe(this, &SampleUIScripts::OnReadValue);
  CloudDB::OnCloudErr.unsubscribe(this, &SampleUIScripts::OnCloudError);
}

void SampleUIScripts::PostScroreToLeaderBoard() {
  if (GameServiceHandler* handler = services("PostScroreToLeaderBoard")) handler->PostScroreToLeaderBoard(20);
}

void SampleUIScripts::ShowLeaderBoard() {
  if (GameServiceHandler* handler = services("ShowLeaderBoard")) handler->ShowLeaderBoard();
}

void SampleUIScripts::StoreOnDB() {
  GameServiceHandler* handler = services("StoreOnDB");
  if (!handler) return;
  s3d::log::debug("Orvek--StoreOnDB--{}--{}", handler->gameObject().name(),
                  handler->cloudDb ? handler->cloudDb->gameObject().name() : std::string("null"));
  CommonData common;
  common.userName = handler->userName;
  common.userCurrentLevel = 5;
  common.userScore = 380;
  std::string levels;
  // Builds the records {0, 3}, {1, 4} up to {4, 7}. The separator goes before each record except
  // the first, so no empty part appears at either end when OnReadValue splits the text.
  for (int levelNo = 0; levelNo < 5; ++levelNo) {
    if (levelNo > 0) levels += "_";
    levels += s3d::toJson(UserLevelData{levelNo, levelNo + 3});
  }
  CloudDB* db = handler->cloudDb.get();
  if (!db) {
    s3d::log::warn("SampleUIScripts: the services object has no cloud database");
    return;
  }
  // The key is dbKey followed by the user id, and LoadServerData must build it the same way to
  // find this record. Before a successful sign-in it is "User_failedId123".
  db->StoreOnDB(CloudPlayerData{s3d::toJson(common), levels}, dbKey + handler->userId);
}

void SampleUIScripts::LoadServerData() {
  GameServiceHandler* handler = services("LoadServerData");
  if (!handler) return;
  CloudDB* db = handler->cloudDb.get();
  if (!db) {
    s3d::log::warn("SampleUIScripts: the services object has no cloud database");
    return;
  }
  db->LoadServerData(dbKey + handler->userId);
}

void SampleUIScripts::LoadGame() { s3d::SceneManager::loadScene(1); }

void SampleUIScripts::OnReadValue(CloudPlayerData pData) {
  CommonData common;
  std::string error;
  if (s3d::records::fromJson(pData.cmData, common, &error)) {
    s3d::log::debug("{}---{}", common.userScore, common.userCurrentLevel);
  } else {
    s3d::log::warn("SampleUIScripts: the common data is unreadable: {}", error);
  }
  // The separator must match the one StoreOnDB joins with.
  const std::vector<std::string> parts = splitAt(pData.userLvlData, '_');
  // The raw text of the first two records is logged only when both exist; a single record gives
  // one part, and parts[1] would be out of range.
  if (parts.size() >= 2) s3d::log::debug("{}---{}", parts[0], parts[1]);
  for (const std::string& part : parts) {
    UserLevelData level;
    // Each record is parsed by itself, so an unreadable one is logged and the rest are still read.
    // Empty level text still makes one pass through this loop, with an empty part.
    if (s3d::records::fromJson(part, level, &error)) {
      s3d::log::debug("{}--{}", level.levelNo, level.startCount);
    } else {
      s3d::log::warn("SampleUIScripts: a level record is unreadable: {}", error);
    }
  }
}

void SampleUIScripts::OnCloudError(std::string errStr) { s3d::log::debug("{}", errStr); }
