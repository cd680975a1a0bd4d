/*
 * Turns a command-line value and an environment lookup into a folder ready for use. prepareDataDir
 * runs the steps in order: chooseDataDir settles path and source, then ensureDataDir works on the
 * disk. The first source to give a path is final: if that folder cannot be made, the next source
 * is not tried.
 */
#include "engine/storage/DataDir.h"

#include "platform/log/Log.h"

#include <cstdlib>
#include <system_error>

namespace s3d::storage {
namespace fs = std::filesystem;

std::optional<std::string> systemEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied at once, because a later change to the environment may overwrite what getenv points to.
  return std::string(value);
}

std::string_view toString(DataDirSource source) {
  switch (source) {
    case DataDirSource::CommandLine: return "command line";
    case DataDirSource::EnvironmentVariable: return "SNAKES3D_DATA_DIR";
    case DataDirSource::XdgDataHome: return "XDG_DATA_HOME";
    case DataDirSource::Home: return "HOME";
    case DataDirSource::None: return "none";
  }
  return "none";
}

DataDirChoice chooseDataDir(std::optional<std::string_view> commandLine, const EnvLookup& env) {
  if (commandLine && !commandLine->empty()) return {fs::path(*commandLine), DataDirSource::CommandLine};

  auto lookup = [&](const char* name) -> std::optional<std::string> {
    // Calling an empty std::function would throw, so a missing lookup counts as every variable
    // being unset.
    if (!env) return std::nullopt;
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  // Used as given, relative or not, while the two below add a snakes3d folder: XDG_DATA_HOME=/data
  // gives /data/snakes3d.
  if (auto dir = lookup("SNAKES3D_DATA_DIR")) return {fs::path(*dir), DataDirSource::EnvironmentVariable};
  if (auto xdg = lookup("XDG_DATA_HOME")) {
    fs::path base(*xdg);
    if (base.is_absolute()) return {base / "snakes3d", DataDirSource::XdgDataHome};
    log::warn("data dir: ignoring relative XDG_DATA_HOME '{}'", *xdg);
  }
  if (auto home = lookup("HOME")) return {fs::path(*home) / ".local" / "share" / "snakes3d", DataDirSource::Home};
  return {};
}

bool ensureDataDir(const fs::path& dir, std::string* error) {
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  if (dir.empty()) return fail("no folder given");
  std::error_code ec;
  // An error here reads as not existing; create_directories then sets ec anew and reports its own
  // failure.
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    return fail(fmt::format("'{}' exists but is not a folder", dir.string()));
  }
  fs::create_directories(dir, ec);
  // The return value would not do: it is also false when the folder was already there.
  if (ec) return fail(fmt::format("cannot create '{}': {}", dir.string(), ec.message()));
  // create_directories succeeds quietly when the path exists as something else.
  if (!fs::is_directory(dir, ec)) return fail(fmt::format("'{}' exists but is not a folder", dir.string()));
  return true;
}

std::optional<fs::path> prepareDataDir(std::optional<std::string_view> commandLine, const EnvLookup& env) {
  DataDirChoice choice = chooseDataDir(commandLine, env);
  if (choice.source == DataDirSource::None) {
    log::error("data dir: none found (no command-line folder, SNAKES3D_DATA_DIR, XDG_DATA_HOME or HOME)");
    return std::nullopt;
  }
  std::string why;
  if (!ensureDataDir(choice.path, &why)) {
    log::error("data dir: {} (chosen by {})", why, toString(choice.source));
    return std::nullopt;
  }
  log::info("data dir: '{}' (chosen by {})", choice.path.string(), toString(choice.source));
  return choice.path;
}

}  // namespace s3d::storage
