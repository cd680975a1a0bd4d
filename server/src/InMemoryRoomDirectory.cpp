/*
 * Keeps rooms, loops and tickets in maps under one mutex and decides where each player goes. A
 * player whose room is on the asking loop is counted at once. For a room on another loop, the
 * player gets a ticket and the room holds a seat, until redeem() on the owning loop turns that
 * seat into a player or it expires. Changes to a room's player count or seats are followed by
 * reindex(), which keeps open_, the index joinRandom() searches, in step with the room.
 */
#include "server/src/InMemoryRoomDirectory.h"

#include <iterator>
#include <random>

namespace s3d::server {

// Gives two hex digits per byte, drawing four bytes at a time: for 6 bytes the first draw fills
// four, the second fills two, and the text has 12 characters.
std::string randomToken(std::size_t bytes) {
  static thread_local std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; i += 4) {
    const unsigned v = device();
    for (std::size_t b = 0; b < 4 && i + b < bytes; ++b) {
      const unsigned byte = (v >> (8 * b)) & 0xffu;
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15u]);
    }
  }
  return out;
}

std::string InMemoryRoomDirectory::keyOf(const std::string& version, const std::string& name) {
  std::string key;
  key.reserve(version.size() + name.size() + 1);
  // The zero byte keeps the two parts apart, so version "1" with name "23" and version "12" with
  // name "3" get different keys.
  key.append(version).push_back('\0');
  key.append(name);
  return key;
}

// Drops expired seats before counting, so the answer depends on the time: one player, one live
// seat and one expired seat make 2.
int InMemoryRoomDirectory::occupancy(Entry& e, Clock::time_point now) {
  std::erase_if(e.seats, [&](const auto& s) { return s.second <= now; });
  return e.room.players + static_cast<int>(e.seats.size());
}

// An expiring seat triggers nothing by itself. A room that left the index because of a held seat
// returns with the next call that reindexes it, such as a refresh.
void InMemoryRoomDirectory::reindex(const std::string& key, Entry& e, Clock::time_point now) {
  const bool should = e.room.isOpen && e.room.isVisible && occupancy(e, now) < e.room.maxPlayers;
  if (should == e.indexed) return;
  // Must match the inserted tuple exactly for the erase to find it, so an indexed room's version
  // and seq must not change.
  auto entry = std::make_tuple(e.room.version, e.seq, key);
  if (should) {
    open_.insert(std::move(entry));
  } else {
    open_.erase(entry);
  }
  e.indexed = should;
}

void InMemoryRoomDirectory::erase(const std::string& key) {
  auto it = rooms_.find(key);
  if (it == rooms_.end()) return;
  if (it->second.indexed) open_.erase(std::make_tuple(it->second.room.version, it->second.seq, key));
  // The key may belong to the very node removed here, as it does when dropLoop() calls, so it must
  // not be read afterwards.
  rooms_.erase(it);
}

// Does not check for space; the join methods do that first. Either branch raises the occupancy by
// one.
Claim InMemoryRoomDirectory::seat(const std::string& callerLoop, const std::string& key, Entry& e,
                                  SeatRequest request, Clock::time_point now) {
  Claim c;
  c.name = e.room.name;
  if (e.room.loop == callerLoop) {
    ++e.room.players;
    c.outcome = ClaimOutcome::Here;
  } else {
    auto loop = loops_.find(e.room.loop);
    c.outcome = ClaimOutcome::Elsewhere;
    c.address = loop == loops_.end() ? std::string() : loop->second.record.address;
    c.ticket = randomToken();
    e.seats[c.ticket] = now + kTicketLifetime;
    // The ticket is kept both here and in the room's seats with the same expiry, and redeem()
    // needs to find both.
    tickets_[c.ticket] = Ticket{e.room.loop, key, request, e.room, now + kTicketLifetime};
  }
  reindex(key, e, now);
  return c;
}

// Rooms absent from the list are left alone, which is what lets a loop send its rooms in parts.
bool InMemoryRoomDirectory::refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) {
  std::lock_guard lock(mutex_);
  loops_[loop.id].record = loop;
  const auto now = Clock::now();
  for (const RoomRecord& r : rooms) {
    const std::string key = keyOf(r.version, r.name);
    auto it = rooms_.find(key);
    if (it == rooms_.end()) {
      Entry e;
      e.room = r;
      e.seq = nextSeq_++;
      it = rooms_.emplace(key, std::move(e)).first;
    } else if (it->second.room.loop != loop.id) {
      continue;  // another loop holds that name
    } else {
      it->second.room.players = r.players;
    }
    reindex(key, it->second, now);
  }
  // Clears tickets nobody redeemed; their seats go when occupancy() next counts the room.
  std::erase_if(tickets_, [&](const auto& t) { return t.second.expiry <= now; });
  return true;
}

void InMemoryRoomDirectory::dropLoop(const std::string& loopId) {
  std::lock_guard lock(mutex_);
  loops_.erase(loopId);
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    // Taken before the erase, which invalidates only the iterator of the removed room.
    auto next = std::next(it);
    if (it->second.room.loop == loopId) erase(it->first);
    it = next;
  }
}

Claim InMemoryRoomDirectory::create(const std::string& callerLoop, const RoomRecord& room) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  const std::string key = keyOf(room.version, room.name);
  if (rooms_.count(key) != 0) return Claim{ClaimOutcome::Taken, room.name, {}, {}};
  // The least-loaded loop, unless the asking one is about as light: a move
  // costs the player a reconnection, so only a clear difference pays.
  std::string owner = callerLoop;
  auto caller = loops_.find(callerLoop);
  if (caller != loops_.end()) {
    // Starting from the caller with a strict comparison means that a tie keeps the room on the
    // asking loop.
    const Loop* lightest = &caller->second;
    for (const auto& [id, l] : loops_) {
      if (l.record.load < lightest->record.load) lightest = &l;
    }
    if (lightest->record.load + kLoadSlack < caller->second.record.load) owner = lightest->record.id;
  }
  Entry e;
  e.room = room;
  e.room.loop = owner;
  // The creator is not counted yet: seat() does it below, or redeem() on the other loop.
  e.room.players = 0;
  e.seq = nextSeq_++;
  auto& placed = rooms_.emplace(key, std::move(e)).first->second;
  if (owner == callerLoop) return seat(callerLoop, key, placed, SeatRequest::Create, now);
  // Listed for others only once its creator has arrived.
  Claim c;
  c.outcome = ClaimOutcome::Elsewhere;
  c.name = room.name;
  c.address = loops_[owner].record.address;
  c.ticket = randomToken();
  placed.seats[c.ticket] = now + kTicketLifetime;
  // There is no reindex here, so joinRandom() does not see the new room yet; redeem() indexes it
  // when the creator arrives.
  tickets_[c.ticket] = Ticket{owner, key, SeatRequest::Create, placed.room, now + kTicketLifetime};
  return c;
}

Claim InMemoryRoomDirectory::joinByName(const std::string& callerLoop, const std::string& version,
                                        const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  const std::string key = keyOf(version, name);
  auto it = rooms_.find(key);
  if (it == rooms_.end()) return Claim{ClaimOutcome::Missing, name, {}, {}};
  Entry& e = it->second;
  if (!e.room.isOpen) return Claim{ClaimOutcome::Closed, name, {}, {}};
  // Held seats count too: with room for 2, one player and one live ticket make it full. Visibility
  // is not checked, so a hidden room can be joined by its name.
  if (occupancy(e, now) >= e.room.maxPlayers) return Claim{ClaimOutcome::Full, name, {}, {}};
  return seat(callerLoop, key, e, SeatRequest::ByName, now);
}

// Only looks the room up: it takes no seat, issues no ticket, and answers for closed and full
// rooms as well.
Claim InMemoryRoomDirectory::locate(const std::string& callerLoop, const std::string& version,
                                    const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(keyOf(version, name));
  if (it == rooms_.end()) return Claim{ClaimOutcome::Missing, name, {}, {}};
  const std::string& owner = it->second.room.loop;
  if (owner == callerLoop) return Claim{ClaimOutcome::Here, name, {}, {}};
  auto loop = loops_.find(owner);
  if (loop == loops_.end()) return Claim{ClaimOutcome::Missing, name, {}, {}};
  return Claim{ClaimOutcome::Elsewhere, name, loop->second.record.address, {}};
}

Claim InMemoryRoomDirectory::joinRandom(const std::string& callerLoop, const std::string& version) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Sequence numbers start at 1, so this lands on the version's oldest open room.
  auto it = open_.lower_bound(std::make_tuple(version, std::uint64_t{0}, std::string()));
  while (it != open_.end() && std::get<0>(*it) == version) {
    // Copied, and the iterator moved on, before reindex() can erase this tuple from open_.
    const std::string key = std::get<2>(*it);
    ++it;
    Entry& e = rooms_.at(key);
    if (occupancy(e, now) < e.room.maxPlayers) return seat(callerLoop, key, e, SeatRequest::Random, now);
    reindex(key, e, now);
  }
  return Claim{ClaimOutcome::NoOpenRoom, {}, {}, {}};
}

void InMemoryRoomDirectory::update(const RoomRecord& room) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(room.version, room.name);
  auto it = rooms_.find(key);
  // A report from a loop that does not hold the room is ignored.
  if (it == rooms_.end() || it->second.room.loop != room.loop) return;
  if (room.players <= 0) return erase(key);
  it->second.room.players = room.players;
  reindex(key, it->second, Clock::now());
}

Seat InMemoryRoomDirectory::redeem(const std::string& loopId, const std::string& ticket) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  Seat s;
  auto t = tickets_.find(ticket);
  if (t == tickets_.end()) return s;
  Ticket held = t->second;
  // Removed before any check, so a ticket works once at most, even when shown to the wrong loop or
  // too late.
  tickets_.erase(t);
  if (held.loop != loopId || held.expiry <= now) return s;
  auto r = rooms_.find(held.key);
  // A room dropped and created again under the same name has the same key but not this seat, so an
  // old ticket fails here.
  if (r == rooms_.end() || r->second.seats.erase(ticket) == 0) return s;
  // The seat becomes a player, so the occupancy stays the same: 1 player and 1 seat become 2
  // players.
  ++r->second.room.players;
  reindex(held.key, r->second, now);
  s.valid = true;
  s.request = held.request;
  s.room = r->second.room;
  return s;
}

}  // namespace s3d::server
