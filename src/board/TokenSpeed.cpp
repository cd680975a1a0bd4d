/*
 * Moves the token speed between the stored settings and GameConfi::charMoveSpeed, admitting only
 * 1, 2 or 4 in either direction.
 */
#include "board/TokenSpeed.h"

#include "board/GameConfi.h"
#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"

#include <string>

namespace tokenSpeed {

bool isOffered(int boxesPerSecond) { return boxesPerSecond == 1 || boxesPerSecond == 2 || boxesPerSecond == 4; }

int stored() {
  if (!s3d::StoredSettings::has(kKey)) return 1;
  const std::string text = s3d::StoredSettings::getString(kKey);
  // The whole text must match, so "04" falls back to 1, while "4" gives '4' - '0' = 4.
  if (text == "1" || text == "2" || text == "4") return text[0] - '0';
  s3d::log::warn("the stored token speed is not 1, 2 or 4; the tokens walk 1 box a second");
  return 1;
}

void store(int boxesPerSecond) {
  if (!isOffered(boxesPerSecond)) {
    s3d::log::warn("a token speed of {} is not offered (1, 2 or 4); nothing changes", boxesPerSecond);
    return;
  }
  // Set before the write, so a failed write still changes the speed for now, until apply reads the
  // stored one again.
  GameConfi::charMoveSpeed = boxesPerSecond;
  if (!s3d::StoredSettings::setString(kKey, std::to_string(boxesPerSecond))) {
    s3d::log::warn("the token speed could not be stored: {}", s3d::StoredSettings::lastWriteError());
  }
}

void apply() { GameConfi::charMoveSpeed = stored(); }

}  // namespace tokenSpeed
