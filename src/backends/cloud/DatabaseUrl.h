// Where the cloud database lives, from its address: "sqlite:PATH" or a
// "file:" URI names an SQLite file, %-escapes decoded in both. A relative
// path is taken inside the data folder and must stay there ("../x.db" and
// "%2e%2e/x.db" are refused); an absolute path is the user's explicit
// choice. Neither may name a file the program keeps in the data folder for
// something else (settings.db, the game services' file, the analytics file,
// the push token and inbox, the room server's sign-in file, their journals
// and set-aside copies). "sqlite::memory:" keeps the tree in memory for the
// run; an empty address takes the default file in the data folder. Anything
// else (an http address, say) is refused: the records a room server keeps
// come with --server instead (ServerCloud).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace s3d::cloud {

inline constexpr const char* kDefaultDatabaseFile = "cloud-records.db";

struct DatabaseLocation {
  bool usable = false;
  bool inMemory = false;
  std::filesystem::path file;
  std::string error;     // why the address was refused
  std::string describe;  // for log lines
};

DatabaseLocation resolveDatabaseUrl(std::string_view url, const std::filesystem::path& dataDir);

}  // namespace s3d::cloud
