/*
 * Keeps one seat as three separate settings and hands it back only when all three read well and
 * the time is recent enough. Storing with an empty room or token erases the kept seat instead, and
 * a failed write is only logged, so a match goes on without a way back.
 */
#include "online/KeptSeat.h"

#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"

#include <chrono>
#include <charconv>

using namespace s3d;

namespace keptSeat {
namespace {

constexpr const char* kRoomKey = "onlineSeat.room";
constexpr const char* kTokenKey = "onlineSeat.token";
constexpr const char* kStoredAtKey = "onlineSeat.storedAt";

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void store(const std::string& room, const std::string& token) {
  if (room.empty() || token.empty()) return forget();
  const bool stored = StoredSettings::setString(kRoomKey, room) && StoredSettings::setString(kTokenKey, token) &&
                      StoredSettings::setString(kStoredAtKey, std::to_string(nowSeconds()));
  if (!stored) {
    log::warn("the seat of the match in room \"{}\" is not stored ({}); a restart cannot come back to it", room,
              StoredSettings::lastWriteError());
  }
}

std::optional<Seat> load() {
  Seat seat;
  seat.room = StoredSettings::getString(kRoomKey);
  seat.token = StoredSettings::getString(kTokenKey);
  const std::string at = StoredSettings::getString(kStoredAtKey);
  const auto [end, ec] = std::from_chars(at.data(), at.data() + at.size(), seat.storedAt);
  // The time must be a number to its last character: an empty text fails to parse and "12x" stops
  // early, so either counts as no seat.
  if (seat.room.empty() || seat.token.empty() || ec != std::errc() || end != at.data() + at.size()) return std::nullopt;
  const std::int64_t age = nowSeconds() - seat.storedAt;
  // A negative age means the clock was set back since the seat was stored. An age of 3600 still
  // passes, 3601 does not.
  if (age < 0 || age > kOfferSeconds) return std::nullopt;
  return seat;
}

void forget() {
  if (!StoredSettings::has(kRoomKey) && !StoredSettings::has(kTokenKey)) return;
  StoredSettings::deleteKey(kRoomKey);
  StoredSettings::deleteKey(kTokenKey);
  StoredSettings::deleteKey(kStoredAtKey);
}

}  // namespace keptSeat
