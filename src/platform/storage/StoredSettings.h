// The device's stored key-value settings, as the scripts see them: strings
// under string keys, kept from one run of the game to the next (like a
// phone's preferences store). Keys and values are arbitrary text.
//
// A write (setString, deleteKey) that answers true has reached the disk.
// When the engine has no settings file open (or opening it failed), the
// settings live in memory for the rest of the run instead: writes then take
// effect for the run but answer false, since they are not durable. Scripts
// never see a failure other than that false answer.
#pragma once

#include <string>
#include <string_view>

namespace s3d {

class StoredSettings {
 public:
  static bool has(std::string_view key);
  // The value under the key, or fallback when there is none.
  static std::string getString(std::string_view key, std::string_view fallback = "");
  // Stores the value, replacing any earlier one.
  static bool setString(std::string_view key, std::string_view value);
  // Removes the key; true (durably gone) also when it was not there.
  static bool deleteKey(std::string_view key);
  // Why the last write (setString, deleteKey) made on this thread answered
  // false, for a log line: no settings file is open, or what the file said
  // ("attempt to write a readonly database", "database or disk is full").
  // Empty after a write that answered true.
  static std::string lastWriteError();
};

}  // namespace s3d
