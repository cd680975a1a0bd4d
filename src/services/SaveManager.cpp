#include "services/SaveManager.h"

#include "board/GameConfi.h"
#include "platform/audio/MasterGain.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"

SaveManager::SaveManager(s3d::GameObject& owner) : s3d::Script(owner) {
  registerOperation("resetSaveData", [this] { resetSaveData(); });
  registerOperation("userDoneFeedback", [this] { userDoneFeedback(); });
}

void SaveManager::awake() {
  if (!Instance) {
    Instance = this;
    s3d::dontDestroyOnLoad(gameObject());
  } else if (Instance() != this) {
    s3d::destroy(gameObject());
  }
  loadData();
}

void SaveManager::loadData() {
  unreadableOriginal_.reset();
  if (!s3d::StoredSettings::has(saveStringName)) {
    gameDataClass = std::make_unique<GameData>();
    saveData();
    return;
  }
  const std::string text = s3d::StoredSettings::getString(saveStringName);
  std::string error;
  if (std::optional<GameData> record = SaveHelperClass::DeSerialize<GameData>(text, &error)) {
    gameDataClass = std::make_unique<GameData>(*record);
    // The sound is the player's choice from the last run.
    GameConfi::vol = gameDataClass->volumeOn ? 1.0f : 0.0f;
    s3d::audio::setMasterGain(GameConfi::vol);
    return;
  }
  // The main menu reads the record unconditionally: start from the
  // defaults, and keep what was there so nothing is lost.
  gameDataClass = std::make_unique<GameData>();
  if (text.empty()) {
    s3d::log::warn("save: the value under \"{}\" is empty; starting from the defaults", saveStringName);
    return;
  }
  s3d::log::warn("save: the value under \"{}\" is not a save document ({}); starting from the defaults", saveStringName,
                 error);
  keepUnreadable(text);
}

bool SaveManager::keepUnreadable(const std::string& text) {
  // The first backup key that is free or already holds this very text, so
  // that an older unreadable value is never overwritten.
  for (int n = 1; n <= 100; ++n) {
    const std::string key = n == 1 ? backupKey() : backupKey() + "." + std::to_string(n);
    const bool taken = s3d::StoredSettings::has(key);
    if (taken && s3d::StoredSettings::getString(key) != text) continue;
    if (!taken && !s3d::StoredSettings::setString(key, text)) {
      // Nothing may replace the original until its copy is durable.
      s3d::log::error(
          "save: the unreadable value could not be kept under \"{}\" ({}); it stays under \"{}\", which is not "
          "written until it can be",
          key, s3d::StoredSettings::lastWriteError(), saveStringName);
      unreadableOriginal_ = text;
      return false;
    }
    s3d::log::warn("save: the unreadable value is kept under \"{}\"", key);
    unreadableOriginal_.reset();
    return true;
  }
  s3d::log::error(
      "save: every backup key of \"{}\" is taken; the unreadable value stays under the key itself, which is not "
      "written",
      saveStringName);
  unreadableOriginal_ = text;
  return false;
}

void SaveManager::saveData() {
  if (!gameDataClass) gameDataClass = std::make_unique<GameData>();
  // An unreadable original whose copy failed: try the copy again first, and
  // keep the original where it is while that still fails.
  if (unreadableOriginal_ && !keepUnreadable(*unreadableOriginal_)) {
    s3d::log::warn("save: \"{}\" is not saved; the record is kept for this run only", saveStringName);
    return;
  }
  if (!s3d::StoredSettings::setString(saveStringName, SaveHelperClass::SerializeClass(*gameDataClass))) {
    s3d::log::warn("save: \"{}\" is kept for this run only: {}", saveStringName,
                   s3d::StoredSettings::lastWriteError());
  }
}

void SaveManager::resetSaveData() {
  // A reset asks for the stored value to go: an unreadable one goes too.
  unreadableOriginal_.reset();
  if (!s3d::StoredSettings::deleteKey(saveStringName)) {
    s3d::log::warn("save: \"{}\" could not be removed: {}", saveStringName, s3d::StoredSettings::lastWriteError());
  }
  loadData();
  saveData();
}

bool SaveManager::canAskForFeedBack() {
  if (!askForFeedBack) return false;
  if (gameDataClass && gameDataClass->isFeedBackDone) return false;
  askForFeedBack = false;
  return true;
}

void SaveManager::userDoneFeedback() {
  if (!gameDataClass) gameDataClass = std::make_unique<GameData>();
  gameDataClass->isFeedBackDone = true;
  saveData();
}
