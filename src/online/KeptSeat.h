// The seat of the online match under way, kept in the device's stored
// settings so that a player whose program was killed, or whose device
// changed networks, can come back to it: the room's name, the seat's token
// (a secret of this device alone: never logged, never shown) and when it
// was stored. The room server keeps the seat for a while after a drop; the
// main menu offers the way back while a seat is stored, and a seat the
// server no longer keeps is refused there in plain words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace keptSeat {

struct Seat {
  std::string room;
  std::string token;
  std::int64_t storedAt = 0;  // seconds since the epoch
};

// A stored seat older than this is not offered: no match lasts that long.
inline constexpr std::int64_t kOfferSeconds = 3600;

void store(const std::string& room, const std::string& token);
// The stored seat while it may still be offered.
std::optional<Seat> load();
void forget();

}  // namespace keptSeat
