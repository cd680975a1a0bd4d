/*
 * Reads and raises the stored count of wins, then passes the new total on; a value that cannot be
 * read counts as 0, so the next win stores 1 over it.
 */
#include "services/WinRecord.h"

#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"
#include "services/GameServiceHandler.h"

#include <charconv>
#include <string>

namespace winRecord {

std::int64_t gamesWon() {
  if (!s3d::StoredSettings::has(kGamesWonKey)) return 0;
  const std::string text = s3d::StoredSettings::getString(kGamesWonKey);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" parses as 12 but stops at the x, so the end check refuses it; "-3" fails the sign check.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    s3d::log::warn("the count of games won (\"{}\") is not a count; counting from 0", text);
    return 0;
  }
  return value;
}

void recordWin() {
  const std::int64_t won = gamesWon() + 1;
  if (!s3d::StoredSettings::setString(kGamesWonKey, std::to_string(won))) {
    s3d::log::warn("the count of games won could not be stored ({})", s3d::StoredSettings::lastWriteError());
  }
  // Reported even when storing failed, and skipped when no handler exists.
  if (GameServiceHandler::instance) GameServiceHandler::instance->PostScroreToLeaderBoard(won);
}

}  // namespace winRecord
