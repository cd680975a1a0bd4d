// A program on s3d_base alone, as the room server is: the log, SQLite,
// records, random numbers and the data folder link without the scene
// engine. It exits non-zero when one of them misbehaves.
#include "engine/storage/DataDir.h"
#include "engine/storage/Sqlite.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/records/Json.h"
#include "platform/records/Record.h"
#include "platform/records/Xml.h"

#include <cstdio>
#include <string>

struct Sample {
  int count = 3;
  std::string name = "base";
};
S3D_RECORD(Sample, count, name)

int main() {
  s3d::log::info("base alone: {}", "the log writes");
  s3d::Random::seed(7);
  const int die = s3d::Random::range(1, 7);
  s3d::sqlite::Database db;
  const bool sql = db.open(":memory:") && db.exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1);");
  const std::string json = s3d::toJson(Sample{});
  const std::string xml = s3d::toXml(Sample{});
  const auto choice = s3d::storage::chooseDataDir("/tmp/base-alone", [](const char*) { return std::nullopt; });
  const bool ok = die >= 1 && die <= 6 && sql && json == R"({"count":3,"name":"base"})" &&
                  xml.find("<name>base</name>") != std::string::npos && choice.path == "/tmp/base-alone";
  std::printf("base alone: %s (die %d, json %s)\n", ok ? "every piece works" : "a piece failed", die, json.c_str());
  return ok ? 0 : 1;
}
