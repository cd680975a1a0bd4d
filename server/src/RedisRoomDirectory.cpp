/*
 * Keeps loops, rooms, held seats and tickets in Redis and turns script answers into Claim and Seat
 * values. A request goes through run(), which calls a preloaded script by its hash, and
 * claimFrom() or str() decodes the reply. context_ is null while there is no connection: ready()
 * asks for one, lost() closes it, and connect() sets it only once the scripts are loaded. Loop and
 * room keys expire unless refresh() comes round within kTimeToLive; it also writes whole rooms
 * back while rebuild_ is set. Nothing here locks, so calls on one object must not overlap.
 */
#include "server/src/RedisRoomDirectory.h"

#include "platform/log/Log.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <memory>

namespace s3d::server {
namespace {

// Shared by every script: the clock, a room's occupancy (players seated
// plus seats held by tickets in flight), its place in the open index, and
// a room whose loop is gone is dropped on sight.
constexpr const char* kPrelude = R"lua(
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function alive(loop)
  return loop and redis.call('EXISTS', 's3d:loop:' .. loop) == 1
end
local function occupancy(r, now)
  local seats = r .. ':seats'
  redis.call('ZREMRANGEBYSCORE', seats, '-inf', now)
  return tonumber(redis.call('HGET', r, 'players') or '0') + redis.call('ZCARD', seats)
end
local function reindex(r, now)
  local h = redis.call('HMGET', r, 'open', 'visible', 'max', 'version', 'seq', 'players')
  if not h[4] then return end
  local idx = 's3d:open:' .. h[4]
  if h[1] == '1' and h[2] == '1' and tonumber(h[6]) > 0 and occupancy(r, now) < tonumber(h[3]) then
    redis.call('ZADD', idx, tonumber(h[5]), r)
  else
    redis.call('ZREM', idx, r)
  end
end
local function live(r)
  if redis.call('EXISTS', r) == 0 then return false end
  local h = redis.call('HMGET', r, 'loop', 'version')
  if alive(h[1]) then return true end
  redis.call('ZREM', 's3d:open:' .. h[2], r)
  redis.call('DEL', r, r .. ':seats')
  return false
end
local function ticket_for(r, owner, ticket, request, now, life)
  redis.call('ZADD', r .. ':seats', now + life, ticket)
  redis.call('PEXPIRE', r .. ':seats', life)
  local tk = 's3d:ticket:' .. ticket
  redis.call('HSET', tk, 'loop', owner, 'room', r, 'request', request)
  redis.call('PEXPIRE', tk, life)
  return redis.call('HGET', 's3d:loop:' .. owner, 'address') or ''
end
local function seat(r, caller, ticket, request, now, life)
  local h = redis.call('HMGET', r, 'loop', 'name')
  if h[1] == caller then
    redis.call('HINCRBY', r, 'players', 1)
    reindex(r, now)
    return {'here', h[2]}
  end
  local address = ticket_for(r, h[1], ticket, request, now, life)
  reindex(r, now)
  return {'elsewhere', h[2], address, ticket}
end
)lua";

// KEYS: room. ARGV: caller, ticket, ticket lifetime.
constexpr const char* kJoinByNameLua = R"lua(
local now = now_ms()
local r = KEYS[1]
if not live(r) then return {'missing'} end
local h = redis.call('HMGET', r, 'open', 'max', 'players')
if h[1] ~= '1' then return {'closed'} end
if tonumber(h[3]) == 0 or occupancy(r, now) >= tonumber(h[2]) then
  if tonumber(h[3]) == 0 then return {'missing'} end
  return {'full'}
end
return seat(r, ARGV[1], ARGV[2], '3', now, tonumber(ARGV[3]))
)lua";

// ARGV: version, caller, ticket, ticket lifetime.
constexpr const char* kJoinRandomLua = R"lua(
local now = now_ms()
local idx = 's3d:open:' .. ARGV[1]
for i = 1, 64 do
  local first = redis.call('ZRANGE', idx, 0, 0)
  if #first == 0 then return {'none'} end
  local r = first[1]
  if live(r) then
    local h = redis.call('HMGET', r, 'open', 'visible', 'max', 'players')
    if h[1] == '1' and h[2] == '1' and tonumber(h[4]) > 0 and occupancy(r, now) < tonumber(h[3]) then
      return seat(r, ARGV[2], ARGV[3], '1', now, tonumber(ARGV[4]))
    end
  end
  redis.call('ZREM', idx, r)
end
return {'none'}
)lua";

// KEYS: room. ARGV: caller, ticket, ticket lifetime, name, version, open,
// visible, max, room time-to-live, load slack.
constexpr const char* kCreateLua = R"lua(
local now = now_ms()
local r = KEYS[1]
if live(r) then return {'taken'} end
local owner = ARGV[1]
local mine = redis.call('ZSCORE', 's3d:loads', owner)
if mine then
  local light = redis.call('ZRANGE', 's3d:loads', 0, 7, 'WITHSCORES')
  for i = 1, #light, 2 do
    if alive(light[i]) then
      if tonumber(light[i + 1]) + tonumber(ARGV[10]) < tonumber(mine) then owner = light[i] end
      break
    end
    redis.call('ZREM', 's3d:loads', light[i])
  end
end
local seq = redis.call('INCR', 's3d:seq')
redis.call('DEL', r .. ':seats')
redis.call('HSET', r, 'name', ARGV[4], 'version', ARGV[5], 'open', ARGV[6], 'visible', ARGV[7],
           'max', ARGV[8], 'players', 0, 'loop', owner, 'seq', seq)
redis.call('PEXPIRE', r, tonumber(ARGV[9]))
if owner == ARGV[1] then return seat(r, owner, ARGV[2], '2', now, tonumber(ARGV[3])) end
-- Listed for others only once its creator has arrived.
local address = ticket_for(r, owner, ARGV[2], '2', now, tonumber(ARGV[3]))
return {'elsewhere', ARGV[4], address, ARGV[2]}
)lua";

// ARGV: loop, ticket, room time-to-live.
constexpr const char* kRedeemLua = R"lua(
local now = now_ms()
local tk = 's3d:ticket:' .. ARGV[2]
local t = redis.call('HMGET', tk, 'loop', 'room', 'request')
if not t[1] then return {'bad'} end
redis.call('DEL', tk)
if t[1] ~= ARGV[1] then return {'bad'} end
local r = t[2]
if redis.call('ZREM', r .. ':seats', ARGV[2]) == 0 or redis.call('EXISTS', r) == 0 then return {'bad'} end
redis.call('HINCRBY', r, 'players', 1)
redis.call('PEXPIRE', r, tonumber(ARGV[3]))
reindex(r, now)
local h = redis.call('HMGET', r, 'name', 'version', 'open', 'visible', 'max')
return {'ok', t[3], h[1], h[2], h[3], h[4], h[5]}
)lua";

// KEYS: room. ARGV: loop, players, room time-to-live.
constexpr const char* kUpdateLua = R"lua(
local r = KEYS[1]
if redis.call('HGET', r, 'loop') ~= ARGV[1] then return 0 end
if tonumber(ARGV[2]) <= 0 then
  redis.call('ZREM', 's3d:open:' .. redis.call('HGET', r, 'version'), r)
  redis.call('DEL', r, r .. ':seats')
  return 1
end
redis.call('HSET', r, 'players', ARGV[2])
redis.call('PEXPIRE', r, tonumber(ARGV[3]))
reindex(r, now_ms())
return 1
)lua";

// KEYS: room. ARGV: loop, name, version, open, visible, players, max, room
// time-to-live. Writes back a room the directory lost; a name another live
// loop holds stays with that loop.
constexpr const char* kUpsertLua = R"lua(
local r = KEYS[1]
local cur = redis.call('HGET', r, 'loop')
if cur and cur ~= ARGV[1] and alive(cur) then return 0 end
if cur ~= ARGV[1] then
  redis.call('HSET', r, 'name', ARGV[2], 'version', ARGV[3], 'open', ARGV[4], 'visible', ARGV[5],
             'max', ARGV[7], 'loop', ARGV[1], 'seq', redis.call('INCR', 's3d:seq'))
end
redis.call('HSET', r, 'players', ARGV[6])
redis.call('PEXPIRE', r, tonumber(ARGV[8]))
reindex(r, now_ms())
return 1
)lua";

// KEYS: room. ARGV: caller. Where a room lives; claims nothing.
constexpr const char* kLocateLua = R"lua(
if not live(KEYS[1]) then return {'missing'} end
local h = redis.call('HMGET', KEYS[1], 'loop', 'name')
if h[1] == ARGV[1] then return {'here', h[2]} end
return {'elsewhere', h[2], redis.call('HGET', 's3d:loop:' .. h[1], 'address') or '', ''}
)lua";

// The order must match the enum Script, since run() and refresh() pick a hash from shas_ by that
// number: kCreate is 2, so kCreateLua stands third. connect() puts kPrelude in front of each
// before loading it.
constexpr const char* kScripts[] = {kJoinByNameLua, kJoinRandomLua, kCreateLua, kRedeemLua,
                                    kUpdateLua,     kUpsertLua,     kLocateLua};

// hiredis allocates the replies, so they go back through its own function, which frees nested
// elements too.
struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Reads one element of an array reply as text. A null reply, a reply of another type, an index
// past the end and a nil element all give an empty string, so a caller may ask for fields a
// shorter answer lacks: {'here', name} has nothing at index 2.
std::string str(const redisReply* r, std::size_t i) {
  if (r == nullptr || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return {};
  const redisReply* e = r->element[i];
  if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS) return std::string(e->str, e->len);
  if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
  return {};
}

std::string ms(std::chrono::milliseconds d) { return std::to_string(d.count()); }

}  // namespace

bool parseRedisUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& error) {
  constexpr std::string_view scheme = "redis://";
  if (url.substr(0, scheme.size()) != scheme) {
    error = "the Redis address must look like redis://HOST:PORT";
    return false;
  }
  std::string_view rest = url.substr(scheme.size());
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  if (rest.find('@') != std::string_view::npos) {
    error = "a Redis address with a user or password is not supported; keep Redis on a private network";
    return false;
  }
  const auto colon = rest.rfind(':');
  std::string_view h = colon == std::string_view::npos ? rest : rest.substr(0, colon);
  if (h.empty()) {
    error = "the Redis address has no host (expected redis://HOST:PORT)";
    return false;
  }
  unsigned value = 6379;
  if (colon != std::string_view::npos) {
    std::string_view digits = rest.substr(colon + 1);
    // For an unsigned value from_chars accepts no sign or leading space, and it reports overflow
    // through ec. Comparing end with the end of the text refuses trailing characters: "6380x"
    // fails although 6380 was read.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535) {
      error = "the Redis address has no port from 1 to 65535 (expected redis://HOST:PORT)";
      return false;
    }
  }
  host = std::string(h);
  port = static_cast<std::uint16_t>(value);
  return true;
}

RedisRoomDirectory::RedisRoomDirectory(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

RedisRoomDirectory::~RedisRoomDirectory() {
  if (context_ != nullptr) redisFree(context_);
}

// Call it only while context_ is null: a new context replaces the pointer without freeing an old
// one. ready(), run() and refresh() keep to this.
bool RedisRoomDirectory::connect() {
  lastAttempt_ = std::chrono::steady_clock::now();
  // Short limits: a player's matchmaking waits for these calls, and is
  // better refused at once than kept waiting on a Redis that went away (a
  // Redis on the servers' network answers in well under a millisecond).
  const timeval connectLimit{0, 100000};
  redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, connectLimit);
  // hiredis answers null when it cannot allocate, and otherwise a context whose err tells whether
  // the connection failed. A failed context still has to be freed.
  if (c == nullptr || c->err != 0) {
    // One warning per outage: warned_ stays set through further failed attempts until a connection
    // succeeds.
    if (!warned_) {
      log::warn("room directory: Redis at {}:{} does not answer ({}); matchmaking waits for it", host_, port_,
                c != nullptr ? c->errstr : "no memory");
      warned_ = true;
    }
    if (c != nullptr) redisFree(c);
    return false;
  }
  const timeval commandLimit{0, 200000};
  redisSetTimeout(c, commandLimit);
  // SCRIPT LOAD answers with the script's SHA-1, which EVALSHA later takes in place of the source.
  // One refused script gives up the whole connection, so context_ is not set while a hash is
  // missing.
  for (int i = 0; i < kScriptCount; ++i) {
    const std::string source = std::string(kPrelude) + kScripts[i];
    Reply r(static_cast<redisReply*>(redisCommand(c, "SCRIPT LOAD %b", source.data(), source.size())));
    if (!r || r->type != REDIS_REPLY_STRING) {
      log::error("room directory: Redis at {}:{} refused a script: {}", host_, port_,
                 r && r->type == REDIS_REPLY_ERROR ? std::string(r->str, r->len) : std::string("no reply"));
      redisFree(c);
      return false;
    }
    shas_[i].assign(r->str, r->len);
  }
  context_ = c;
  // The Redis behind a new connection may have lost its data, so the next refresh() writes whole
  // rooms instead of only extending their time-to-live.
  rebuild_ = true;
  if (everConnected_ || warned_) log::info("room directory: Redis at {}:{} answers again", host_, port_);
  everConnected_ = true;
  warned_ = false;
  return true;
}

bool RedisRoomDirectory::ready() {
  if (context_ != nullptr) return true;
  // At most one attempt a second: against an unreachable host each one
  // holds the loop up to the connect limit.
  if (std::chrono::steady_clock::now() - lastAttempt_ < std::chrono::milliseconds(1000)) return false;
  return connect();
}

// Closes the connection after a failed call. The warning comes first because errstr lives inside
// the context that redisFree releases. Stamping lastAttempt_ makes ready() wait a second before it
// connects again, and warned_ keeps those attempts from repeating the warning.
void RedisRoomDirectory::lost(const char* what) {
  if (context_ == nullptr) return;
  log::warn("room directory: lost Redis at {}:{} ({}: {}); matchmaking waits for it", host_, port_, what,
            context_->err != 0 ? context_->errstr : "error reply");
  redisFree(context_);
  context_ = nullptr;
  warned_ = true;
  lastAttempt_ = std::chrono::steady_clock::now();
}

// Version "a:b" with name "c" gives "s3d:room:3:a:b:c", while version "a" with name "b:c" gives
// "s3d:room:1:a:b:c"; without the length both would end in the same "a:b:c".
std::string RedisRoomDirectory::roomKey(const std::string& version, const std::string& name) {
  // The version's length first, so no pair of version and name reads as another.
  return "s3d:room:" + std::to_string(version.size()) + ":" + version + ":" + name;
}

// The caller owns the reply. Null means no connection, a failed call or a refused script, and
// claimFrom() turns it into Unavailable. A script error other than NOSCRIPT leaves the connection
// open.
redisReply* RedisRoomDirectory::run(Script script, const std::vector<std::string>& keys,
                                    const std::vector<std::string>& args) {
  if (!ready()) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    const std::string count = std::to_string(keys.size());
    // Only pointers are stored, so each string added must outlive the redisCommandArgv call; that
    // is why the command name and the key count are named variables and not temporaries.
    auto add = [&](const std::string& s) {
      argv.push_back(s.data());
      lengths.push_back(s.size());
    };
    const std::string evalsha = "EVALSHA";
    add(evalsha);
    add(shas_[script]);
    // EVALSHA splits KEYS from ARGV by this count. joinRandom passes no keys, so its four
    // arguments become ARGV[1] to ARGV[4].
    add(count);
    for (const auto& k : keys) add(k);
    for (const auto& a : args) add(a);
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    // A null reply means the call itself failed, for example by running into the command limit.
    // hiredis cannot reuse a context after such an error, so it is dropped.
    if (reply == nullptr) {
      lost("a request failed");
      return nullptr;
    }
    if (reply->type == REDIS_REPLY_ERROR) {
      const std::string error(reply->str, reply->len);
      freeReplyObject(reply);
      // Tried again once only. connect() is called directly, past ready()'s one-second wait, and
      // it fills shas_ anew, so the next pass must build its argument pointers again.
      if (error.rfind("NOSCRIPT", 0) == 0 && attempt == 0) {
        // Redis restarted between two requests: load the scripts again.
        redisFree(context_);
        context_ = nullptr;
        if (!connect()) return nullptr;
        continue;
      }
      log::error("room directory: Redis refused a request: {}", error);
      return nullptr;
    }
    return reply;
  }
  return nullptr;
}

// Takes ownership of raw. The name passed in stays in the claim for refusals; a seat answer
// replaces it with the name stored in the room, which is how joinRandom, passing an empty one,
// learns where it was seated.
Claim RedisRoomDirectory::claimFrom(redisReply* raw, const std::string& name) {
  Reply reply(raw);
  Claim c;
  c.name = name;
  if (!reply) return c;
  const std::string what = str(reply.get(), 0);
  if (what == "here" || what == "elsewhere") {
    c.outcome = what == "here" ? ClaimOutcome::Here : ClaimOutcome::Elsewhere;
    c.name = str(reply.get(), 1);
    c.address = str(reply.get(), 2);
    c.ticket = str(reply.get(), 3);
  } else if (what == "none") {
    c.outcome = ClaimOutcome::NoOpenRoom;
  } else if (what == "missing") {
    c.outcome = ClaimOutcome::Missing;
  } else if (what == "closed") {
    c.outcome = ClaimOutcome::Closed;
  } else if (what == "full") {
    c.outcome = ClaimOutcome::Full;
  } else if (what == "taken") {
    c.outcome = ClaimOutcome::Taken;
  } else {
    // The outcome keeps its default here, so an unknown answer reaches the client as Unavailable.
    log::error("room directory: an answer the server does not know: \"{}\"", what);
  }
  return c;
}

bool RedisRoomDirectory::refresh(const LoopRecord& loop, const std::vector<RoomRecord>& rooms) {
  if (!ready()) return false;
  const std::string loopKey = "s3d:loop:" + loop.id;
  const std::string ttl = ms(kTimeToLive);
  // One round trip for the lot: the loop record, then a time-to-live
  // refresh per room (or, after a reconnection, each room written again).
  const bool full = rebuild_;
  const std::string load = std::to_string(loop.load);
  // %b takes a pointer and a length, so a space or a zero byte in a name stays inside one
  // argument. These calls only queue commands; reading the first reply sends them.
  redisAppendCommand(context_, "HSET %b address %b load %b version %b", loopKey.data(), loopKey.size(),
                     loop.address.data(), loop.address.size(), load.data(), load.size(), loop.version.data(),
                     loop.version.size());
  redisAppendCommand(context_, "PEXPIRE %b %b", loopKey.data(), loopKey.size(), ttl.data(), ttl.size());
  redisAppendCommand(context_, "ZADD s3d:loads %b %b", load.data(), load.size(), loop.id.data(), loop.id.size());
  std::vector<std::string> keys;
  keys.reserve(rooms.size());
  for (const RoomRecord& r : rooms) {
    keys.push_back(roomKey(r.version, r.name));
    const std::string& k = keys.back();
    if (full) {
      const std::string players = std::to_string(r.players);
      const std::string max = std::to_string(r.maxPlayers);
      redisAppendCommand(context_, "EVALSHA %b 1 %b %b %b %b %s %s %b %b %b", shas_[kUpsert].data(),
                         shas_[kUpsert].size(), k.data(), k.size(), loop.id.data(), loop.id.size(), r.name.data(),
                         r.name.size(), r.version.data(), r.version.size(), r.isOpen ? "1" : "0",
                         r.isVisible ? "1" : "0", players.data(), players.size(), max.data(), max.size(),
                         ttl.data(), ttl.size());
    } else {
      redisAppendCommand(context_, "PEXPIRE %b %b", k.data(), k.size(), ttl.data(), ttl.size());
    }
  }
  std::vector<std::size_t> missing;
  // Replies come in the order the commands were queued: three for the loop, then one per room.
  // With two rooms there are five, and reply 4 belongs to rooms[1]. PEXPIRE answers 0 when the key
  // no longer exists, which marks that room as missing.
  for (std::size_t i = 0; i < 3 + rooms.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK) {
      lost("a refresh failed");
      return false;
    }
    Reply r(static_cast<redisReply*>(raw));
    if (i >= 3 && !full && r->type == REDIS_REPLY_INTEGER && r->integer == 0) missing.push_back(i - 3);
    // Other errors are logged and the reading goes on: a reply left unread would be taken for the
    // answer to the next request on this connection.
    if (r->type == REDIS_REPLY_ERROR) {
      log::error("room directory: Redis refused a refresh: {}", std::string(r->str, r->len));
      if (std::string(r->str, r->len).rfind("NOSCRIPT", 0) == 0) {
        // Freeing the context also discards the replies still unread. connect() loads the scripts
        // and sets rebuild_, so the repeated refresh writes all the rooms again.
        redisFree(context_);
        context_ = nullptr;
        return connect() && refresh(loop, rooms);
      }
    }
  }
  // Rooms whose keys expired while the loop could not refresh them.
  for (std::size_t i : missing) {
    const RoomRecord& r = rooms[i];
    // The script writes nothing when another live loop has taken the name meanwhile; that loop
    // keeps the room.
    freeReplyObject(run(kUpsert, {keys[i]},
              {loop.id, r.name, r.version, r.isOpen ? "1" : "0", r.isVisible ? "1" : "0", std::to_string(r.players),
               std::to_string(r.maxPlayers), ttl}));
  }
  // Only a pass that wrote all rooms clears the flag. If run() reconnects while restoring single
  // rooms, rebuild_ is set again and stays for the next refresh.
  if (full && context_ != nullptr) {
    rebuild_ = false;
    if (!rooms.empty()) log::info("room directory: wrote loop {}'s {} room(s) to Redis", loop.id, rooms.size());
  }
  return context_ != nullptr;
}

// Removes the loop's record and its entry among the loads. Room keys it still has are not touched
// here: live() in the scripts deletes such a room when it meets it, since its loop has no record,
// or the key expires.
void RedisRoomDirectory::dropLoop(const std::string& loopId) {
  if (!ready()) return;
  const std::string loopKey = "s3d:loop:" + loopId;
  freeReplyObject(redisCommand(context_, "DEL %b", loopKey.data(), loopKey.size()));
  freeReplyObject(redisCommand(context_, "ZREM s3d:loads %b", loopId.data(), loopId.size()));
}

// The script takes the first live loop among the eight least loaded and moves the room there only
// if its load plus kLoadSlack is below the caller's. With the caller at 20, a loop at 11 gets the
// room (19 < 20) and one at 12 does not (20 < 20 fails). A room placed elsewhere starts with 0
// players, which keeps it out of matchmaking until its creator redeems the ticket.
Claim RedisRoomDirectory::create(const std::string& callerLoop, const RoomRecord& room) {
  return claimFrom(run(kCreate, {roomKey(room.version, room.name)},
                       {callerLoop, randomToken(), ms(kTicketLifetime), room.name, room.version,
                        room.isOpen ? "1" : "0", room.isVisible ? "1" : "0", std::to_string(room.maxPlayers),
                        ms(kTimeToLive), std::to_string(kLoadSlack)}),
                   room.name);
}

// Held tickets count as occupied seats: a room for 2 with one player and one ticket in flight
// answers Full. A room with 0 players, whose creator is still on the way, answers Missing.
Claim RedisRoomDirectory::joinByName(const std::string& callerLoop, const std::string& version,
                                     const std::string& name) {
  return claimFrom(run(kJoinByName, {roomKey(version, name)}, {callerLoop, randomToken(), ms(kTicketLifetime)}), name);
}

// The script reads the open index from the lowest creation number and removes entries that turn
// out to be dead, closed or full. It looks at 64 at most, then answers that there is no open room.
Claim RedisRoomDirectory::joinRandom(const std::string& callerLoop, const std::string& version) {
  return claimFrom(run(kJoinRandom, {}, {version, callerLoop, randomToken(), ms(kTicketLifetime)}), {});
}

// An Elsewhere claim from here has an empty ticket. Although no seat is claimed, the script may
// delete a room whose loop is gone.
Claim RedisRoomDirectory::locate(const std::string& callerLoop, const std::string& version, const std::string& name) {
  return claimFrom(run(kLocate, {roomKey(version, name)}, {callerLoop}), name);
}

// The script acts only while the stored room belongs to room.loop, so a late update cannot change
// a room another loop now owns. It does not bring back a room that has expired; refresh() does
// that.
void RedisRoomDirectory::update(const RoomRecord& room) {
  freeReplyObject(run(kUpdate, {roomKey(room.version, room.name)}, {room.loop, std::to_string(room.players), ms(kTimeToLive)}));
}

// The script deletes the ticket before it compares the loop, so one shown to the wrong loop is
// spent as well. It then turns the held seat into a player and renews the room's time-to-live.
// Seat stays invalid if the hold has lapsed or the room is gone.
Seat RedisRoomDirectory::redeem(const std::string& loopId, const std::string& ticket) {
  Seat s;
  Reply reply(run(kRedeem, {}, {loopId, ticket, ms(kTimeToLive)}));
  if (!reply || str(reply.get(), 0) != "ok") return s;
  s.valid = true;
  const std::string request = str(reply.get(), 1);
  // The scripts store these digits with the ticket: '1' in joinRandom, '2' in create and '3' in
  // joinByName, the values of SeatRequest.
  s.request = request == "1" ? SeatRequest::Random : request == "2" ? SeatRequest::Create : SeatRequest::ByName;
  s.room.name = str(reply.get(), 2);
  s.room.version = str(reply.get(), 3);
  s.room.isOpen = str(reply.get(), 4) == "1";
  s.room.isVisible = str(reply.get(), 5) == "1";
  s.room.maxPlayers = std::atoi(str(reply.get(), 6).c_str());
  s.room.loop = loopId;
  return s;
}

}  // namespace s3d::server
