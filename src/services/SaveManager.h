// The local save: a small record of per-device settings, GameData, kept as
// one XML document under one key of the stored settings ("Brannock_Data").
// The single long-lived SaveManager reads it when created and writes it
// when asked (saveData). Reach it as SaveManager::Instance() or
// SaveManager::Instance->gameDataClass->isFeedBackDone.
//
// A stored value that is not a readable save document is kept under a
// backup key (the key followed by ".unreadable"), the record in memory
// starts from the defaults, and a log line says so; the next saveData
// replaces the unreadable value. When the copy cannot be stored (a read-only
// or full settings file), the log says so and the original stays under its
// key: saveData tries the copy again and writes nothing over the original
// until the copy is durable.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/records/Record.h"
#include "platform/records/Xml.h"

struct GameData {
  bool volumeOn = true;
  bool isFeedBackDone = false;
};
S3D_RECORD(GameData, volumeOn, isFeedBackDone)

// Plain records to and from the save document's XML.
class SaveHelperClass {
 public:
  template <class T>
  static std::string SerializeClass(const T& toSerialize) {
    return s3d::toXml(toSerialize);
  }
  // The record read over its defaults, or nothing when the text is not a
  // document of T (the reason goes to `error`).
  template <class T>
  static std::optional<T> DeSerialize(std::string_view toDeSerialize, std::string* error = nullptr) {
    T record{};
    if (!s3d::fromXml(toDeSerialize, record, error)) return std::nullopt;
    return record;
  }
};

class SaveManager : public s3d::Script {
 public:
  // The live manager: a property over a reference that reads empty once its
  // manager is gone. Instance() gets it; Instance = manager sets it.
  class InstanceProperty {
   public:
    SaveManager* operator()() const { return field_.get(); }
    SaveManager* operator->() const { return field_.operator->(); }
    explicit operator bool() const { return static_cast<bool>(field_); }
    InstanceProperty& operator=(SaveManager* manager) {
      field_ = manager;
      return *this;
    }

   private:
    s3d::Ref<SaveManager> field_;
  };

  explicit SaveManager(s3d::GameObject& owner);

  static inline InstanceProperty Instance;

  // The record in memory; read and written directly, then saveData().
  std::unique_ptr<GameData> gameDataClass;
  // The stored-settings key; every operation reads its current value.
  std::string saveStringName = "Brannock_Data";
  // A one-shot permission consumed by canAskForFeedBack.
  bool askForFeedBack = false;

  void loadData();
  void saveData();
  void resetSaveData();
  bool canAskForFeedBack();
  void userDoneFeedback();

  // Where an unreadable stored value is kept.
  std::string backupKey() const { return saveStringName + ".unreadable"; }

 protected:
  void awake() override;

 private:
  // Copies an unreadable stored value to the first free backup key; false
  // when the copy is not durable (then the value must stay under the key).
  bool keepUnreadable(const std::string& text);
  // An unreadable value whose copy has not been stored yet: until it is,
  // saveData leaves the key alone.
  std::optional<std::string> unreadableOriginal_;
};
