#include "server/records/RecordStore.h"

#include "server/records/PostgresRecordStore.h"
#include "server/records/SqliteRecordStore.h"

#include <chrono>
#include <regex>

namespace s3d::server {

std::unique_ptr<RecordStore> makeRecordStore(const std::string& url, const std::filesystem::path& dataDir,
                                             std::string& error) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresRecordStore>(url);
  }
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string file = url.substr(7);
    if (file == ":memory:") return std::make_unique<SqliteRecordStore>(std::filesystem::path());
    if (file.empty()) {
      error = "the database address \"sqlite:\" names no file";
      return nullptr;
    }
    std::filesystem::path path(file);
    if (path.is_relative()) path = dataDir / path;
    return std::make_unique<SqliteRecordStore>(path);
  }
  error = "the database address \"" + redactDatabaseUrl(url) +
          "\" is neither sqlite:FILE nor postgresql://USER@HOST/DATABASE";
  return nullptr;
}

std::int64_t millisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string redactDatabaseUrl(const std::string& url) {
  // scheme://user:password@host...  and  ...password=secret
  static const std::regex userInfo(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^:/@?#]*):[^@/?#]*@)");
  static const std::regex parameter(R"(([?&]password=)[^&#]*)", std::regex::icase);
  std::string text = std::regex_replace(url, userInfo, "$1:***@");
  return std::regex_replace(text, parameter, "$1***");
}

}  // namespace s3d::server
