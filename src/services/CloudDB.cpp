/*
 * Stores and fetches player records once the bootstrap check has supplied a database. A read
 * passes from LoadServerData to a routine that waits on the pending result ReadValue returns, then
 * raises an event. A missing record raises OnCloudErr, whereas a fault, such as no database or
 * unreadable JSON, is only logged. The database handle is static, so all instances share it.
 */
#include "services/CloudDB.h"

#include <utility>

#include "platform/core/Ref.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"
#include "platform/services/Services.h"

void CloudDB::init(std::string cloudDBURL) {
  s3d::log::debug("Orvek--CloudDB init {}", cloudDBURL);
  s3d::Services::cloud().checkDependencies(
      [self = s3d::Ref<CloudDB>(this), url = std::move(cloudDBURL)](s3d::DependencyResult result) {
        CloudDB* me = self.get();
        // The check may end after this object has gone; the Ref then reads null and nothing is
        // touched.
        if (!me) return;
        if (result.faulted) {
          s3d::log::debug("Orvek-->Error");
          return;
        }
        s3d::log::debug("Orvek--CloudDB dependencies checked");
        me->OnCloudInit.raise();
        cloudDB = s3d::Services::cloud().defaultDatabase();
        s3d::Services::cloud().setDatabaseUrl(url);
        s3d::log::debug("Orvek--CloudDB ready");
      });
}

void CloudDB::StoreOnDB(CloudPlayerData pData, std::string keyId) {
  // The locked pointer keeps the database alive until the call returns.
  std::shared_ptr<s3d::CloudDatabase> database = cloudDB.lock();
  s3d::log::debug("Orvek -- StoreOnDB--{}", database ? database->describe() : std::string("null"));
  if (!database) return;
  // Nothing waits for the write; the database logs a failure itself.
  database->getReference(std::move(keyId)).setRawJsonValueAsync(s3d::toJson(pData));
}

// The key is moved into the routine's own parameter, which outlives this call while the routine
// waits.
void CloudDB::LoadServerData(std::string keyId) { startRoutine(LoadDBDataNow(std::move(keyId))); }

s3d::Routine CloudDB::LoadDBDataNow(std::string keyId) {
  auto pending = ReadValue(keyId);
  // Named: the condition holds a copy of the pending result.
  auto readDone = [pending] { return pending.isCompleted(); };
  co_await s3d::WaitUntil{readDone};
  // Tested before the result is read, since a faulted read has no record to give.
  if (pending.isFaulted()) {
    s3d::log::debug("Orvek--LoadServerData {} ended in an error: {}", keyId, pending.error());
    co_return;
  }
  // Two layers: the pending result holds an optional, and an empty one means nothing is stored at
  // the key.
  if (std::optional<CloudPlayerData> record = *pending.result()) {
    OnCloudReadValue.raise(std::move(*record));
  } else {
    OnCloudErr.raise("Value not found");
  }
}

s3d::Pending<std::optional<CloudPlayerData>> CloudDB::ReadValue(const std::string& keyId) {
  using Result = s3d::Pending<std::optional<CloudPlayerData>>;
  std::shared_ptr<s3d::CloudDatabase> database = cloudDB.lock();
  // Already failed when returned, so the routine's wait ends and the error is logged.
  if (!database) return Result::failed("the cloud database is not ready");
  Result out;
  // The read may complete on the database's thread: this only completes
  // `out`, which the routine inspects on the main thread.
  database->getReference(keyId).getValueAsync().onCompleted([out](const s3d::Pending<s3d::DataSnapshot>& read) {
    if (read.isFaulted()) return out.fail(read.error());
    const s3d::DataSnapshot snapshot = *read.result();
    // Absence counts as success with no record, which keeps it apart from a fault.
    if (!snapshot.exists) return out.complete(std::nullopt);
    CloudPlayerData record;
    std::string error;
    // Text that does not parse becomes a fault, so no half-filled record reaches the listeners.
    if (!s3d::records::fromJson(snapshot.rawJsonValue, record, &error)) {
      return out.fail("the stored value is not a player record: " + error);
    }
    out.complete(std::move(record));
  });
  return out;
}
