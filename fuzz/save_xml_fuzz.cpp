// Outside XML text into the save document's reader: the saved GameData and a
// record with every field type. Besides not crashing, the reader must agree
// with the limits, and what it accepts must write back into a document it
// reads again to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/log/Log.h"
#include "platform/records/Record.h"
#include "platform/records/Xml.h"
#include "services/SaveManager.h"  // the save document's record, as the game declares it

struct Level {
  std::int32_t levelNo = 0;
  std::vector<std::string> names;
};
S3D_RECORD(Level, levelNo, names)

struct Everything {
  bool flag = false;
  std::string text;
  std::int64_t big = 0;
  std::int32_t small = 0;
  float single = 0;
  double precise = 0;
  Level level;
  std::vector<Level> levels;
  std::vector<bool> flags;
  std::vector<double> values;
};
S3D_RECORD(Everything, flag, text, big, small, single, precise, level, levels, flags, values)

namespace {

template <class T>
void roundTrip(std::string_view text) {
  T record{};
  std::string error;
  const bool read = s3d::fromXml(text, record, &error);
  if (text.size() > s3d::records::kMaxXmlTextBytes) FUZZ_CHECK(!read);
  if (!read) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  const std::string written = s3d::toXml(record);
  T again{};
  FUZZ_CHECK(s3d::fromXml(written, again, &error));
  FUZZ_CHECK(s3d::toXml(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  s3d::log::setThreshold(s3d::log::Level::Off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<GameData>(text);
  roundTrip<Everything>(text);
  return 0;
}
