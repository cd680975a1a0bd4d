// The debug log that every script and engine part writes to. Lines go to
// spdlog; tests capture them (engine/log/LogCapture.h). Formatting follows
// fmt's syntax, e.g. log::info("moved {} boxes", n).
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace s3d::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

// Writes one line at the given level. Never throws.
void write(Level level, std::string_view line);

// The lowest level that is written; lines below it are dropped.
Level threshold();
void setThreshold(Level level);

// Whether a line at this level would go anywhere (written or captured).
bool enabled(Level level);

// Parses "trace", "debug", "info", "warn", "error" or "off"; false on anything else.
bool parseLevel(std::string_view text, Level& out);

template <class... Args>
void trace(fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Trace)) write(Level::Trace, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Debug)) write(Level::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Info)) write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Warn)) write(Level::Warn, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Error)) write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace s3d::log
