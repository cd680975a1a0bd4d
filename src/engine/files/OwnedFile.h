// Files the program owns (the push token, the analytics events, the inbox's
// messages, reports): opened so that a FIFO, a device, a folder or a
// symbolic link put in their place is refused at once with a reason,
// instead of blocking the caller for ever or writing somewhere else; whole
// files replaced only through a temporary file and a rename, so that a
// failed write (a full disk, a kill) leaves the old file as it was; and
// files set aside under names that never overwrite an earlier one.
//
// Every function answers false (or -1) with a reason a person can read in
// `why`; none throws.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace s3d::files {

// "a FIFO", "a folder", "a device", "a socket", "a symbolic link" or
// "not a regular file": what sits at `path` instead of a regular file;
// empty when it is a regular file or nothing is there.
std::string describeNonRegular(const std::filesystem::path& path);

// Opens an existing regular file for reading, without following a final
// symbolic link and without waiting on a FIFO. The descriptor is blocking
// again once the file is known to be regular. -1 with `why` otherwise.
int openForRead(const std::filesystem::path& path, std::string& why);

// Reads a whole regular file of at most `maxBytes`. A missing file is an
// error too; `missing` tells it apart when given.
bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& why,
                   std::size_t maxBytes = std::size_t(64) << 20, bool* missing = nullptr);

// Opens a regular file for appending, making it with `mode` when missing.
// A FIFO, device, folder or symbolic link in its place is refused at once.
int openForAppend(const std::filesystem::path& path, mode_t mode, std::string& why);

// Appends `lines` (whole lines, each ending in a newline) with the file
// locked against other processes' appends (an exclusive lock on the whole
// file), so that two writers never interleave. A torn last line left by an
// earlier writer (a full disk, a kill) is cut off first, and `cutBytes`
// says how much went; on a short write now the file is cut back to where
// it was, so that no torn piece stays behind.
bool appendLines(int fd, std::string_view lines, std::string& why, std::size_t* cutBytes = nullptr);

// Replaces `path` with `bytes`: written to a temporary file in the same
// folder whose name is unique to this process and call, flushed to the
// disk, given `mode`, then renamed over `path`. On any failure the old file
// is untouched and the temporary removed. Something other than a regular
// file at `path` is refused.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& why);

// Like writeFileAtomically, but only when nothing is at `path` yet: when
// another writer got there first (two first starts at once), false with
// `taken` set, and the file that is there stays.
bool writeNewFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& why,
                            bool& taken);

// The first free name for setting `file` aside: FILE + suffix, then
// FILE + suffix + ".2", ".3", ... Empty when a thousand are taken.
std::filesystem::path setAsideName(const std::filesystem::path& file, std::string_view suffix);

// Renames `file` to its first free set-aside name, never replacing an
// existing file, even when another process sets a file aside at the same
// moment. `keptAs` names where it went.
bool setAside(const std::filesystem::path& file, std::string_view suffix, std::filesystem::path& keptAs,
              std::string& why);

// Gives an existing regular file exactly `mode` (used to tighten a secret
// that an older version left readable by others). True when it already
// had it or now has it.
bool ensureMode(const std::filesystem::path& path, mode_t mode, std::string& why);

}  // namespace s3d::files
