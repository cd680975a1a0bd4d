// Where the game keeps its per-device files (stored settings, local
// records): the command-line value if one was given, else $SNAKES3D_DATA_DIR,
// else $XDG_DATA_HOME/snakes3d, else $HOME/.local/share/snakes3d. The folder
// is created with its parents when missing. Tests pass a temporary folder
// on the command line or inject the environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace s3d::storage {

// Reads one environment variable; nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment (std::getenv).
std::optional<std::string> systemEnv(const char* name);

enum class DataDirSource { CommandLine, EnvironmentVariable, XdgDataHome, Home, None };
std::string_view toString(DataDirSource source);

struct DataDirChoice {
  std::filesystem::path path;  // empty when source is None
  DataDirSource source = DataDirSource::None;
};

// Picks the folder without touching the disk. Empty values count as unset; a
// relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
DataDirChoice chooseDataDir(std::optional<std::string_view> commandLine, const EnvLookup& env = systemEnv);

// Creates the folder (and its parents) when missing and checks that it is a
// folder. On failure answers false and, when error is given, says why.
bool ensureDataDir(const std::filesystem::path& dir, std::string* error = nullptr);

// chooseDataDir + ensureDataDir, with one log line: the folder chosen and
// where the choice came from, or why there is none.
std::optional<std::filesystem::path> prepareDataDir(std::optional<std::string_view> commandLine,
                                                    const EnvLookup& env = systemEnv);

}  // namespace s3d::storage
