// The engine's control over the stored settings that scripts reach through
// platform/storage/StoredSettings.h: which file backs them (settings.db in
// the data folder, see DataDir.h) and when it is opened and closed. Until a
// file is open, or when opening fails, the settings are kept in memory for
// the run and a log line says so once. A damaged file is moved aside and a
// fresh one started (DatabaseFile.h); a read-only one is read, and its
// writes fail. Every operation takes one lock, so
// backends may use the settings from worker threads.
#pragma once

#include <filesystem>

namespace s3d::storage {

// The file name inside the data folder.
inline constexpr const char* kSettingsFileName = "settings.db";

// Opens (creating the folder and the file when missing) dataDir/settings.db,
// closing any file opened before. On failure logs why, keeps the settings in
// memory and answers false. Opening a file drops whatever the in-memory
// fallback held: values written before the file was open were never durable.
bool openStoredSettings(const std::filesystem::path& dataDir);

// Closes the file. Later operations use a fresh in-memory store.
void closeStoredSettings();

// Whether a settings file is open (writes are durable).
bool storedSettingsPersistent();

// The open connection's synchronous level (0 OFF, 1 NORMAL, 2 FULL, 3
// EXTRA), or -1 with no file open: what "durable when it returns" rests on.
int storedSettingsSynchronous();

// The open file, or an empty path.
std::filesystem::path storedSettingsFile();

}  // namespace s3d::storage
