// Outside JSON text into the program's readers: the cloud records
// (CloudPlayerData and the records inside it), a record with every field
// type, the free-form reader of the backends, and the embedded cloud
// database's write and read. Besides not crashing, each reader must agree
// with the limits, and what it accepts must write back into text it reads
// again to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/ServiceWorker.h"
#include "backends/cloud/EmbeddedCloud.h"
#include "engine/records/JsonValue.h"
#include "FuzzCheck.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"
#include "platform/records/Record.h"
#include "services/CloudDB.h"  // the cloud records' shapes, as the game declares them

enum class Side : std::int32_t { One = 1, Two = 2 };

struct Everything {
  bool flag = false;
  std::string text;
  std::int64_t big = 0;
  std::int32_t small = 0;
  float single = 0;
  double precise = 0;
  Side side = Side::One;
  CommonData common;
  std::vector<UserLevelData> levels;
  std::vector<std::string> names;
  std::vector<double> values;
};
S3D_RECORD(Everything, flag, text, big, small, single, precise, side, common, levels, names, values)

namespace {

// Accepted text writes back into text that reads as the same record.
template <class T>
void roundTrip(std::string_view text, bool withinLimits) {
  T record{};
  std::string error;
  const bool read = s3d::fromJson(text, record, &error);
  if (!withinLimits) FUZZ_CHECK(!read);
  if (!read) return;
  const std::string written = s3d::toJson(record);
  T again{};
  FUZZ_CHECK(s3d::fromJson(written, again, &error));
  FUZZ_CHECK(s3d::toJson(again) == written);
}

s3d::EmbeddedCloudDatabase& cloud() {
  // In memory, run inline: no thread, no file.
  static s3d::EmbeddedCloudDatabase* database = [] {
    auto* d = new s3d::EmbeddedCloudDatabase("", s3d::WorkerMode::Inline);
    d->setLocation("sqlite::memory:");
    return d;
  }();
  return *database;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  s3d::log::setThreshold(s3d::log::Level::Off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (s3d::log::threshold() != s3d::log::Level::Off) s3d::log::setThreshold(s3d::log::Level::Off);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool withinLimits = s3d::records::withinJsonLimits(text);

  roundTrip<CloudPlayerData>(text, withinLimits);
  roundTrip<CommonData>(text, withinLimits);
  roundTrip<UserLevelData>(text, withinLimits);
  roundTrip<Everything>(text, withinLimits);

  // The free-form reader: what it accepts can be walked and written out.
  std::string why;
  nlohmann::json value = s3d::records::parseJson(text, &why);
  if (!withinLimits) FUZZ_CHECK(value.is_discarded());
  if (!value.is_discarded()) {
    const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    FUZZ_CHECK(!s3d::records::parseJson(dumped).is_discarded());
  }

  // The cloud database: a value it takes reads back as JSON.
  auto write = cloud().setRawJsonValue("fuzz/node", std::string(text));
  FUZZ_CHECK(write.isCompleted());
  if (!write.isFaulted()) {
    FUZZ_CHECK(withinLimits);
    auto read = cloud().getValue("fuzz");
    FUZZ_CHECK(read.isCompleted() && !read.isFaulted());
    const s3d::DataSnapshot snapshot = *read.result();
    if (snapshot.exists) FUZZ_CHECK(!nlohmann::json::parse(snapshot.rawJsonValue, nullptr, false).is_discarded());
  }
  return 0;
}
