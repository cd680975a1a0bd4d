// Opening an SQLite file the program owns (the stored settings, the game
// services' profile and leaderboard, the cloud records): a file in the way
// that is not a regular file (a folder, a FIFO, a device) is refused at once,
// without opening it, since SQLite would block reading a FIFO; a damaged
// file (not a database, or one that fails SQLite's quick check) is moved
// aside under a numbered name that never overwrites an earlier one
// ("settings.db.corrupt", then "settings.db.corrupt.2", ...), together with
// its journal, and a fresh file is started in its place, with one log line
// naming both. Other failures (no permission, a locked or read-only file, a
// full disk) leave the file where it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/storage/Sqlite.h"

namespace s3d::storage {

inline constexpr const char* kDamagedSuffix = ".corrupt";

struct DatabaseFileResult {
  bool opened = false;
  bool readOnly = false;              // opened, but SQLite can only read it
  std::filesystem::path setAside;     // where a damaged file went, when one did
  std::string error;                  // why it could not be opened
};

// Opens `file` into `db` as above. `what` names the file in log lines
// ("stored settings", "game services", ...). A damaged file that cannot be
// moved aside is not opened (error says why).
DatabaseFileResult openDatabaseFile(sqlite::Database& db, const std::filesystem::path& file, std::string_view what);

// Moves `file` (and its "-journal", "-wal" and "-shm" companions, when
// present) to the first free name of file + suffix, file + suffix + ".2",
// ..., never replacing a file already there. Answers the new name of the
// file, or an empty path with the reason in `error`.
std::filesystem::path moveAsideNumbered(const std::filesystem::path& file, std::string_view suffix,
                                        std::string* error = nullptr);

}  // namespace s3d::storage
