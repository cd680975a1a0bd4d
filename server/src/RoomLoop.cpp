#include "server/src/RoomLoop.h"
#include "server/src/TurnClock.h"
#include "server/src/MatchRecord.h"

#include "platform/log/Log.h"
#include "server/src/BatchedHostSockets.h"
#include "server/src/DirectoryQueue.h"
#include "server/src/InMemoryRoomDirectory.h"
#include "server/src/OversizedMessages.h"
#include "server/src/PeerSlotBound.h"
#include "server/src/SpreadSweep.h"
#include "server/records/RecordsService.h"
#include "server/records/Tokens.h"
#include "server/wire/Wire.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <mutex>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace s3d::server {
namespace {

struct Room;

// Where a client stands (WIRE.md's state machine). Lobby and InRoom are
// served; Closing is being disconnected (nothing more it sends counts);
// TurnedAway was refused for a full loop or host and was never counted.
enum class ClientPhase { Unused, Lobby, InRoom, Closing, TurnedAway };

// A message over the limit whose fragments were cut down as they arrived.
struct CutMessage {
  std::uint16_t startSequence;
  std::uint32_t totalLength;
  std::uint32_t fragments;
};

// One connected peer. Slots are indexed by the peer's place in the host, so
// a connection costs no allocation after the first.
struct Client {
  ENetPeer* peer = nullptr;
  ClientPhase phase = ClientPhase::Unused;
  bool served() const { return phase == ClientPhase::Lobby || phase == ClientPhase::InRoom; }
  bool counted() const { return phase != ClientPhase::Unused && phase != ClientPhase::TurnedAway; }
  std::vector<CutMessage> cut;
  std::string nickName;
  std::string gameVersion;
  Room* room = nullptr;
  int actor = 0;
  double tokens = 0;      // calls still allowed in this second
  double lastRefill = 0;  // loop time of the last refill
  double lastLimitNotice = -1;
  int malformed = 0;
  std::uint32_t connectedAt = 0;  // transport clock
  std::uint32_t host = 0;         // index of the host that serves it
  std::uint64_t serial = 0;       // which connection of the slot: answers find their asker
};

// One transport host of the loop and what the loop knows of it.
struct HostSlot {
  ENetHost* host = nullptr;
  std::size_t base = 0;            // its peers' first client slot
  std::size_t capacity = 0;        // its peer slots; its peerCount is how far its sweeps reach
  std::size_t clients = 0;         // connected clients it serves
  enet_uint32 lastService = 0;     // transport clock
  enet_uint32 lastDatagram = 0;    // transport clock of the last readiness
  // The loop's turns in which it was last readable and last sent: a reply
  // and the acknowledgement of it often come within one clock tick.
  std::uint64_t heardTurn = 0;
  std::uint64_t sentTurn = 0;
  bool dirty = false;              // something queued since its last send
  bool owing = false;              // acknowledgements queued by its service
};

struct Member {
  Client* client;  // none while the seat is kept for a player whose link dropped
  int actor;
  std::string nickName;
  std::string seatHash;  // SHA-256 of the seat's token; the token itself is the player's alone
  double awayUntil = 0;  // loop time at which a kept seat is given up
  bool away() const { return client == nullptr; }
};

struct Room {
  std::string key;  // game version and name: rooms of other versions are out of sight
  std::string name;
  std::string version;
  bool isOpen = true;
  bool isVisible = true;
  int maxPlayers = 2;
  std::vector<Member> players;  // join order
  int nextActor = 1;
  int masterActor = 0;
  std::uint64_t seq = 0;  // creation order, for matchmaking
  std::size_t listed = 0;  // its place in the loop's list of rooms
  bool joinable = false;  // listed for random matchmaking
  TurnClock clock;
  MatchRecord match;
};

// The loop whose hosts are being serviced on this thread: the transport's
// receive hook has no place for a pointer of ours.
thread_local struct RoomLoopServicing {
  void* impl = nullptr;
  std::uint32_t host = 0;
} servicing;

std::string roomKey(const std::string& version, const std::string& name) {
  std::string key;
  key.reserve(version.size() + name.size() + 1);
  key.append(version).push_back('\0');
  key.append(name);
  return key;
}

}  // namespace

struct RoomLoop::Impl {
  Impl(ServerSettings s, std::shared_ptr<RoomDirectory> d)
      : settings(std::move(s)),
        directory(std::make_unique<DirectoryQueue>(d ? std::move(d) : std::make_shared<InMemoryRoomDirectory>())) {
    settings.maxClients = std::clamp<std::size_t>(settings.maxClients, 1, kMaxClientsPerLoop);
    // At most kMaxHostsPerLoop hosts (each is a socket), and room in each
    // for the spread.
    settings.peersPerHost = std::clamp<std::size_t>(settings.peersPerHost, 1, kMaxPeersPerHost / 2);
    settings.peersPerHost =
        std::max(settings.peersPerHost, (settings.maxClients + kMaxHostsPerLoop - 1) / kMaxHostsPerLoop);
    settings.quietHostServiceMs = std::clamp<std::uint32_t>(settings.quietHostServiceMs, 1, 100);
    settings.idleHostServiceMs = std::clamp<std::uint32_t>(settings.idleHostServiceMs, settings.quietHostServiceMs, 250);
  }
  ~Impl() { close(); }

  void close() {
    if (!hosts.empty()) {
      // Rooms and the loop leave the directory now rather than at their
      // time-to-live.
      for (auto& [key, room] : rooms) directory->update(record(*room, 0));
      directory->dropLoop(loopId);
    }
    sockets.forgetAll();
    for (HostSlot& h : hosts) {
      if (h.host == nullptr) continue;
      h.host->peerCount = h.capacity;  // every slot is let go
      enet_host_destroy(h.host);
    }
    hosts.clear();
    if (epollFd >= 0) ::close(epollFd);
    epollFd = -1;
  }

  ServerSettings settings;
  std::unique_ptr<DirectoryQueue> directory;
  // The epoll entry of the directory's answers (hosts use their index).
  static constexpr std::uint32_t kDirectoryAnswers = 0xFFFFFFFFu;
  std::uint64_t nextSerial = 0;
  std::string loopId;
  std::string address;  // where the directory sends clients to this loop
  enet_uint32 lastRefresh = 0;
  bool refreshedOnce = false;
  std::vector<HostSlot> hosts;
  std::vector<enet_uint32> halfOpenSince;  // by client slot; 0: not half-open
  std::vector<std::uint32_t> dirtyHosts;
  std::vector<std::uint32_t> owingHosts;
  // The hosts' datagrams, batched; routed through it during each pump.
  BatchedHostSockets sockets;
  int epollFd = -1;
  std::uint16_t boundPort = 0;
  enet_uint32 lastTimerCheck = 0;
  std::uint64_t turn = 0;  // pumps so far
  bool anyTimerWanted = true;
  std::vector<Client> clients;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  // The same rooms in a list, so the directory's refresh can go a part at
  // a time: part j is every room whose place is j modulo kRefreshParts.
  std::vector<Room*> roomList;
  static constexpr std::size_t kRefreshParts = 64;
  SpreadSweep refreshSweep{static_cast<std::uint32_t>(RoomDirectory::kRefreshInterval.count())};
  std::vector<RoomRecord> refreshed;  // reused for every part
  // Rooms random matchmaking may fill: (version, creation order, room).
  std::uint64_t nextSeq = 1;
  std::size_t connectedCount = 0;
  double now = 0;
  // Rooms whose turn clock runs, and the loop time they were last looked at.
  std::unordered_set<Room*> clocked;
  // Rooms holding a seat kept for a player whose link dropped.
  std::unordered_set<Room*> keptSeats;
  double lastClockCheck = 0;
  static constexpr std::uint32_t kSilenceSweepMs = 250;
  SpreadSweep silenceSweep{kSilenceSweepMs};
  bool sampleThisRound = false;
  enet_uint32 lastRoundTripSample = 0;
  static constexpr enet_uint32 kRoundTripSampleMs = 5000;
  // Slots of every host kept free of clients for refusals.
  static constexpr std::size_t kRefusalSlots = 2;
  LoopStats counters;
  std::unique_ptr<RecordsEndpoint> records;  // none: this loop keeps no records
  // Reused for every message, so a steady stream of calls reuses capacity.
  wire::ClientMessage in;
  wire::ServerMessage out;
  std::string bytes;

  Client& clientOf(std::uint32_t h, ENetPeer* peer) {
    return clients[hosts[h].base + static_cast<std::size_t>(peer - hosts[h].host->peers)];
  }

  // Every host that had something queued is sent for at the end of the pump.
  void markDirty(std::uint32_t h) {
    if (hosts[h].dirty) return;
    hosts[h].dirty = true;
    dirtyHosts.push_back(h);
  }
  RoomRecord record(const Room& room, int players) const {
    RoomRecord r;
    r.name = room.name;
    r.version = room.version;
    r.isOpen = room.isOpen;
    r.isVisible = room.isVisible;
    r.players = players;
    r.maxPlayers = room.maxPlayers;
    r.loop = loopId;
    return r;
  }

  // "client 3" on a loop of one host, "client 2.3" (host 2) on one of more.
  std::string who(const Client& c) const {
    std::string id = std::to_string(c.peer->incomingPeerID);
    if (hosts.size() > 1) id = std::to_string(c.host) + "." + id;
    return c.nickName.empty() ? "client " + id : "\"" + c.nickName + "\" (client " + id + ")";
  }

  // ---- sending ----------------------------------------------------------

  void send(Client& c) {
    out.SerializeToString(&bytes);
    if (!wire::sendReliable(c.peer, bytes)) log::warn("room server: could not queue a message for {}", who(c));
    markDirty(c.host);
  }

  // Sends `out` to every member of the room except `skip`; one packet
  // serves them all. Answers how many got it.
  std::size_t sendToRoom(Room& room, const Client* skip) {
    out.SerializeToString(&bytes);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return 0;
    std::size_t sent = 0;
    for (const Member& m : room.players) {
      if (m.client == skip || m.away()) continue;
      if (enet_peer_send(m.client->peer, 0, packet) == 0) ++sent;
      markDirty(m.client->host);
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return sent;
  }

  void countRefusal(int code) {
    ++counters.refusals;
    if (code >= 0 && code < kRefusalCodeCount) ++counters.refusalsByCode[static_cast<std::size_t>(code)];
  }

  void refuse(Client& c, wire::Request request, int code, const std::string& message) {
    countRefusal(code);
    out.Clear();
    auto* r = out.mutable_refused();
    r->set_request(request);
    r->set_code(code);
    r->set_message(message);
    send(c);
  }

  void notice(Client& c, int code, const std::string& message, bool disconnecting = false) {
    countRefusal(code);
    out.Clear();
    auto* n = out.mutable_notice();
    n->set_code(code);
    n->set_message(message);
    n->set_disconnecting(disconnecting);
    send(c);
  }

  // Tells the client why, takes it out of its room at once, and lets the
  // transport finish sending before the connection closes.
  void dropClient(Client& c, int code, const std::string& reason) {
    log::warn("room server: disconnecting {}: {}", who(c), reason);
    notice(c, code, reason, true);
    leaveRoom(c);
    if (c.phase != ClientPhase::TurnedAway) c.phase = ClientPhase::Closing;
    enet_peer_disconnect_later(c.peer, static_cast<enet_uint32>(code));
    markDirty(c.host);
  }

  // ---- rooms ------------------------------------------------------------

  void fillPlayer(wire::Player* p, const Member& m) {
    p->set_actor_number(m.actor);
    p->set_nick_name(m.nickName);
  }

  // Seats a client the directory has already counted in the room.
  void enter(Client& c, Room& room, bool created) {
    Member member{&c, room.nextActor++, c.nickName, {}, 0};
    room.players.push_back(member);
    if (created) room.masterActor = member.actor;
    c.room = &room;
    c.phase = ClientPhase::InRoom;
    c.actor = member.actor;
    ++counters.joins;

    out.Clear();
    fillJoined(*out.mutable_joined(), room, room.players.back(), created);
    send(c);

    if (room.players.size() > 1) {
      out.Clear();
      fillPlayer(out.mutable_player_entered()->mutable_player(), member);
      sendToRoom(room, &c);
    }
  }

  // The seat's token goes to the seated client alone; the room keeps only
  // its hash. Every Joined carries a fresh one, so a token that brought a
  // player back is spent.
  void issueSeatToken(Member& member, wire::Joined& j) {
    const std::optional<std::string> token = newSignInToken();
    if (!token) {
      // No token: the seat cannot be come back to, and a drop is a departure.
      log::error("room server: the system's random generator failed; {}'s seat gets no token", member.nickName);
      member.seatHash.clear();
      return;
    }
    member.seatHash = tokenHash(*token);
    j.set_seat_token(*token);
    j.set_seat_seconds(static_cast<std::int32_t>(std::max(0.0, settings.seatSeconds)));
  }

  void fillJoined(wire::Joined& j, const Room& room, Member& member, bool created) {
    j.set_name(room.name);
    j.set_created(created);
    j.set_is_open(room.isOpen);
    j.set_is_visible(room.isVisible);
    j.set_max_players(room.maxPlayers);
    j.set_local_actor(member.actor);
    j.set_master_actor(room.masterActor);
    for (const Member& m : room.players) fillPlayer(j.add_players(), m);
    issueSeatToken(member, j);
  }

  // A client that vanished mid-match (a lost link, a killed program) keeps
  // its seat for a while; one that asked to leave, or whose match is not
  // under way, is gone at once.
  void leaveRoom(Client& c, bool keepSeat = false) {
    Room* room = c.room;
    if (room == nullptr) return;
    c.room = nullptr;
    if (c.phase == ClientPhase::InRoom) c.phase = ClientPhase::Lobby;
    auto it = std::find_if(room->players.begin(), room->players.end(), [&](const Member& m) { return m.client == &c; });
    if (it == room->players.end()) return;
    if (keepSeat && settings.seatSeconds > 0 && room->match.underWay() && !it->seatHash.empty()) {
      return keepSeatOf(*room, *it);
    }
    removeMember(*room, it);
  }

  // A player who leaves is gone: the others hear player-left, and the
  // master passes on in join order. False when the room went with it.
  bool removeMember(Room& room, std::vector<Member>::iterator it) {
    const Member gone = *it;
    room.players.erase(it);
    directory->update(record(room, static_cast<int>(room.players.size())));
    // A match with a player gone has no turn to keep.
    room.clock.stop();
    clocked.erase(&room);
    if (room.players.empty()) {
      keptSeats.erase(&room);
      unlist(room);
      rooms.erase(room.key);
      return false;
    }
    if (gone.actor == room.masterActor) room.masterActor = room.players.front().actor;
    out.Clear();
    auto* left = out.mutable_player_left();
    left->mutable_player()->set_actor_number(gone.actor);
    left->mutable_player()->set_nick_name(gone.nickName);
    left->set_master_actor(room.masterActor);
    sendToRoom(room, nullptr);
    return true;
  }

  // The seat, its actor number and the master stay; the turn clock stops
  // (an absent player's turn is never thrown for it: the seat's time
  // decides), and the others are told how long the seat is kept.
  void keepSeatOf(Room& room, Member& member) {
    member.client = nullptr;
    member.awayUntil = now + settings.seatSeconds;
    keptSeats.insert(&room);
    room.clock.stop();
    clocked.erase(&room);
    log::info("room server: room \"{}\": {}'s link dropped mid-match; the seat is kept {} s", room.name,
              member.nickName, settings.seatSeconds);
    out.Clear();
    auto* away = out.mutable_player_away();
    fillPlayer(away->mutable_player(), member);
    away->set_ms_left(static_cast<std::int32_t>(settings.seatSeconds * 1000));
    sendToRoom(room, nullptr);
  }

  // Kept seats whose time is up: their players are gone, as if they had left.
  void expireKeptSeats() {
    if (keptSeats.empty()) return;
    const std::vector<Room*> held(keptSeats.begin(), keptSeats.end());
    for (Room* room : held) {
      bool stands = true;
      while (stands) {
        auto it = std::find_if(room->players.begin(), room->players.end(),
                               [&](const Member& m) { return m.away() && now >= m.awayUntil; });
        if (it == room->players.end()) break;
        log::info("room server: room \"{}\": {} did not come back within {} s; gone", room->name, it->nickName,
                  settings.seatSeconds);
        stands = removeMember(*room, it);
      }
      if (stands && std::none_of(room->players.begin(), room->players.end(), [](const Member& m) { return m.away(); })) {
        keptSeats.erase(room);
      }
    }
  }

  // Both hashes are hex digests of one length; the comparison takes the same
  // time wherever they differ, so answers tell nothing about a token.
  static bool sameDigest(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
  }

  // A player comes back to its kept seat with the seat's token; a nickname
  // or a room name alone seats no one.
  void rejoin(Client& c, const wire::Rejoin& m) {
    constexpr auto kind = wire::REQUEST_REJOIN;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    if (nameFits(m.name()) && localRoom(c.gameVersion, m.name()) == nullptr) {
      // A device started again comes to the server it is set up for; the
      // room may live on another loop. The seat's token is checked there.
      return directory->locate(loopId, c.gameVersion, m.name(),
                               [this, asked = askedBy(c), request = m](const Claim& claim) {
                                 Client* c = asker(asked, kind, false, {}, {});
                                 if (c == nullptr) return;
                                 if (claim.outcome == ClaimOutcome::Elsewhere && !claim.address.empty()) {
                                   return moveToRejoin(*c, request.name(), claim.address);
                                 }
                                 if (claim.outcome == ClaimOutcome::Unavailable) return unavailable(*c, kind);
                                 seatKept(*c, request);
                               });
    }
    seatKept(c, m);
  }

  void moveToRejoin(Client& c, const std::string& name, const std::string& address) {
    ++counters.moves;
    log::info("room server: {} is coming back to room \"{}\", which is served at {}; sent there", who(c), name,
              address);
    out.Clear();
    auto* moved = out.mutable_moved();
    moved->set_address(address);
    moved->set_request(wire::REQUEST_REJOIN);
    moved->set_name(name);
    send(c);
  }

  // The seat a good token was given for, on this loop.
  void seatKept(Client& c, const wire::Rejoin& m) {
    constexpr auto kind = wire::REQUEST_REJOIN;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    Room* room = nameFits(m.name()) ? localRoom(c.gameVersion, m.name()) : nullptr;
    Member* seat = nullptr;
    if (room != nullptr && !m.seat_token().empty() && m.seat_token().size() <= 128) {
      const std::string digest = tokenHash(m.seat_token());
      for (Member& member : room->players) {
        if (sameDigest(member.seatHash, digest)) seat = &member;
      }
    }
    if (seat == nullptr) {
      log::warn("room server: {} asked to come back to room \"{}\" without a token of a seat kept there; refused",
                who(c), m.name());
      return refuse(c, kind, kSeatNotKept,
                    "No seat is kept for you in room \"" + m.name() + "\": the match is over or the token is not its own");
    }
    if (seat->client != nullptr) {
      // The same player on a new connection before the old one was noticed
      // dead (a network change, a quick restart): the new one takes over.
      Client& old = *seat->client;
      old.room = nullptr;
      seat->client = nullptr;
      dropClient(old, kSeatTakenBack, "Your seat in room \"" + room->name + "\" was taken back by a new connection");
    }
    seat->client = &c;
    seat->awayUntil = 0;
    c.room = room;
    c.phase = ClientPhase::InRoom;
    c.actor = seat->actor;
    ++counters.joins;
    log::info("room server: room \"{}\": {} came back to its seat", room->name, seat->nickName);

    out.Clear();
    auto* j = out.mutable_joined();
    fillJoined(*j, *room, *seat, false);
    j->set_rejoined(true);
    fillRecord(*j->mutable_record(), *room, seat->actor == room->masterActor ? 1 : 2);
    send(c);
    const MatchRecord& match = room->match;
    if (match.buildIndex() >= 0) {
      // The level the match is played in, as if the master had just loaded it.
      out.Clear();
      out.mutable_level_load()->set_build_index(match.buildIndex());
      out.mutable_level_load()->set_sender_actor(room->masterActor);
      send(c);
    }
    out.Clear();
    fillPlayer(out.mutable_player_back()->mutable_player(), *seat);
    sendToRoom(*room, &c);
    if (std::any_of(room->players.begin(), room->players.end(), [](const Member& p) { return p.away(); })) return;
    keptSeats.erase(room);
    // A turn that was waiting for its throw starts again with the whole
    // limit; a move still being handed over starts the next turn as usual.
    if (match.underWay() && !match.handingOver() && room->players.size() >= 2 &&
        room->clock.restart(match.sideToMove(), now)) {
      turnStarted(*room);
    }
  }

  void fillRecord(wire::MatchRecord& r, const Room& room, int side) {
    const MatchRecord& match = room.match;
    for (std::int32_t v : match.values()) r.add_values(v);
    r.set_side_to_move(match.sideToMove());
    r.set_first_side(match.firstSide());
    r.add_characters(match.character(1));
    r.add_characters(match.character(2));
    std::string names[2];
    for (const Member& m : room.players) names[m.actor == room.masterActor ? 0 : 1] = m.nickName;
    r.add_names(names[0]);
    r.add_names(names[1]);
    r.set_handing_over(match.handingOver());
    r.set_reports(match.reports());
    r.set_reported_by_you(match.reportedBy(side));
    r.set_build_index(match.buildIndex());
  }

  // Lengths in characters (UTF-8 code points): what a player counts. The
  // message decoder has already refused strings that are not UTF-8.
  static std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char ch : text) n += (ch & 0xC0u) != 0x80u ? 1 : 0;
    return n;
  }
  bool nameFits(const std::string& name) const {
    const std::size_t n = characters(name);
    return n >= 1 && n <= settings.maxRoomNameLength;
  }

  Room& makeRoom(const RoomRecord& r) {
    auto room = std::make_unique<Room>();
    room->clock = TurnClock(settings.turnSeconds);
    room->key = roomKey(r.version, r.name);
    room->name = r.name;
    room->version = r.version;
    room->isOpen = r.isOpen;
    room->isVisible = r.isVisible;
    room->maxPlayers = r.maxPlayers;
    room->seq = nextSeq++;
    Room& placed = *room;
    std::unique_ptr<Room>& held = rooms[placed.key];
    if (held) unlist(*held);
    held = std::move(room);
    placed.listed = roomList.size();
    roomList.push_back(&placed);
    return placed;
  }

  // The last room of the list takes the place of the one that goes.
  void unlist(Room& room) {
    Room* last = roomList.back();
    roomList[room.listed] = last;
    last->listed = room.listed;
    roomList.pop_back();
  }

  void unavailable(Client& c, wire::Request kind) {
    refuse(c, kind, kDirectoryUnavailable,
           "Matchmaking is unavailable for a moment (the room directory does not answer); try again shortly");
  }

  // The seat is on another loop: the client goes there with the ticket.
  void move(Client& c, wire::Request kind, const Claim& claim) {
    if (claim.address.empty() || claim.ticket.empty()) return unavailable(c, kind);
    ++counters.moves;
    out.Clear();
    auto* m = out.mutable_moved();
    m->set_address(claim.address);
    m->set_ticket(claim.ticket);
    m->set_request(kind);
    m->set_name(claim.name);
    send(c);
  }

  // A seat the directory gave this loop, for a room it no longer has.
  Room* localRoom(const std::string& version, const std::string& name) {
    auto it = rooms.find(roomKey(version, name));
    return it == rooms.end() ? nullptr : it->second.get();
  }

  bool seatHere(Client& c, wire::Request kind, const std::string& version, const std::string& name) {
    Room* room = localRoom(version, name);
    if (room == nullptr || static_cast<int>(room->players.size()) >= room->maxPlayers) {
      log::warn("room server: the directory seated {} in room \"{}\", which this loop does not hold", who(c), name);
      if (room == nullptr) {
        RoomRecord gone;
        gone.name = name;
        gone.version = version;
        gone.loop = loopId;
        directory->update(gone);
      }
      refuse(c, kind, kRoomMissing, "No room named \"" + name + "\"");
      return false;
    }
    enter(c, *room, false);
    return true;
  }

  void createRoom(Client& c, const wire::CreateRoom& m) {
    constexpr auto kind = wire::REQUEST_CREATE_ROOM;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    if (!nameFits(m.name())) {
      return refuse(c, kind, kBadName,
                    "A room name has 1 to " + std::to_string(settings.maxRoomNameLength) + " characters");
    }
    const int maxPlayers = m.max_players() == 0 ? settings.maxPlayersPerRoom : m.max_players();
    if (maxPlayers < 1 || maxPlayers > settings.maxPlayersPerRoom) {
      return refuse(c, kind, kBadRoomSize,
                    "A room holds 1 to " + std::to_string(settings.maxPlayersPerRoom) + " players");
    }
    const std::string taken = "A room named \"" + m.name() + "\" already exists";
    if (rooms.count(roomKey(c.gameVersion, m.name())) != 0) return refuse(c, kind, kRoomNameTaken, taken);
    if (static_cast<int>(rooms.size()) >= settings.maxRooms) {
      return refuse(c, kind, kTooManyRooms,
                    "The server holds its limit of " + std::to_string(settings.maxRooms) + " rooms; try again later");
    }
    RoomRecord want;
    want.name = m.name();
    want.version = c.gameVersion;
    want.isOpen = m.is_open();
    want.isVisible = m.is_visible();
    want.maxPlayers = maxPlayers;
    want.loop = loopId;
    directory->create(loopId, want, [this, asked = askedBy(c), want, taken](const Claim& claim) {
      Client* c = asker(asked, kind, claim.outcome == ClaimOutcome::Here, want.version, want.name);
      if (c == nullptr) return;
      switch (claim.outcome) {
        case ClaimOutcome::Here:
          // A room of that name made here while the directory was asked (it
          // had lost the name meanwhile) stays the one room of that name.
          if (const Room* made = localRoom(want.version, want.name)) {
            directory->update(record(*made, static_cast<int>(made->players.size())));
            return refuse(*c, kind, kRoomNameTaken, taken);
          }
          return enter(*c, makeRoom(want), true);
        case ClaimOutcome::Elsewhere: return move(*c, kind, claim);
        case ClaimOutcome::Taken: return refuse(*c, kind, kRoomNameTaken, taken);
        default: return unavailable(*c, kind);
      }
    });
  }

  void joinRoom(Client& c, const wire::JoinRoom& m) {
    constexpr auto kind = wire::REQUEST_JOIN_ROOM;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    if (!nameFits(m.name())) {
      return refuse(c, kind, kBadName,
                    "A room name has 1 to " + std::to_string(settings.maxRoomNameLength) + " characters");
    }
    directory->joinByName(loopId, c.gameVersion, m.name(), [this, asked = askedBy(c), version = c.gameVersion,
                                                           name = m.name()](const Claim& claim) {
      Client* c = asker(asked, kind, claim.outcome == ClaimOutcome::Here, version, name);
      if (c == nullptr) return;
      switch (claim.outcome) {
        case ClaimOutcome::Here: seatHere(*c, kind, version, name); return;
        case ClaimOutcome::Elsewhere: return move(*c, kind, claim);
        case ClaimOutcome::Missing: return refuse(*c, kind, kRoomMissing, "No room named \"" + name + "\"");
        case ClaimOutcome::Closed: return refuse(*c, kind, kRoomClosed, "Room \"" + name + "\" is closed");
        case ClaimOutcome::Full: return refuse(*c, kind, kRoomFull, "Room \"" + name + "\" is full");
        default: return unavailable(*c, kind);
      }
    });
  }

  void joinRandom(Client& c) {
    constexpr auto kind = wire::REQUEST_JOIN_RANDOM;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    // The room that has waited longest for this version comes first.
    directory->joinRandom(loopId, c.gameVersion, [this, asked = askedBy(c), version = c.gameVersion](const Claim& claim) {
      Client* c = asker(asked, kind, claim.outcome == ClaimOutcome::Here, version, claim.name);
      if (c == nullptr) return;
      switch (claim.outcome) {
        case ClaimOutcome::Here: seatHere(*c, kind, version, claim.name); return;
        case ClaimOutcome::Elsewhere: return move(*c, kind, claim);
        case ClaimOutcome::NoOpenRoom: return refuse(*c, kind, kNoOpenRoom, "No open room to join");
        default: return unavailable(*c, kind);
      }
    });
  }

  // A client sent here by another loop shows its ticket.
  void redeem(Client& c, const wire::Redeem& m) {
    const wire::Request asked = m.request();
    if (c.room != nullptr) return refuse(c, asked, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    directory->redeem(loopId, m.ticket(), [this, from = askedBy(c), asked](const Seat& seat) {
      Client* c = asker(from, asked, seat.valid, seat.room.version, seat.room.name);
      if (c == nullptr) return;
      if (!seat.valid) {
        log::warn("room server: {} showed a move ticket this loop does not hold", who(*c));
        return refuse(*c, asked, kBadTicket, "The seat this move was for is no longer held; try again");
      }
      Room* room = localRoom(seat.room.version, seat.room.name);
      if (room == nullptr && seat.request == SeatRequest::Create) return enter(*c, makeRoom(seat.room), true);
      if (room == nullptr) {
        RoomRecord gone = seat.room;
        gone.players = 0;
        directory->update(gone);
        return refuse(*c, asked, kRoomMissing, "No room named \"" + seat.room.name + "\"");
      }
      enter(*c, *room, false);
    });
  }

  // Who asked the directory: the answer may come after that connection
  // ended and another took its slot.
  struct Asker {
    std::size_t slot;
    std::uint64_t serial;
  };
  Asker askedBy(const Client& c) const { return {static_cast<std::size_t>(&c - clients.data()), c.serial}; }
  // The client an answer is for, when it can still take it. One that left
  // gets nothing, one that got into a room meanwhile is refused, and a seat
  // the directory counted on this loop for either goes back.
  Client* asker(Asker a, wire::Request kind, bool seatedHere, const std::string& version, const std::string& name) {
    Client* c = &clients[a.slot];
    if (c->serial != a.serial || !c->served()) c = nullptr;
    if (c != nullptr && c->room == nullptr) return c;
    if (seatedHere) {
      const Room* room = localRoom(version, name);
      RoomRecord counted;
      if (room != nullptr) counted = record(*room, static_cast<int>(room->players.size()));
      counted.name = name;
      counted.version = version;
      counted.loop = loopId;
      directory->update(counted);
    }
    if (c != nullptr) refuse(*c, kind, kAlreadyInRoom, "Already in room \"" + c->room->name + "\"");
    return nullptr;
  }

  // The loop's record and its rooms' time-to-live (or the rooms
  // themselves): every room once an interval, a part at a time over the
  // interval, since thousands of rooms at once held the loop for
  // milliseconds. The first refresh, one soon after the directory came back
  // (it may have lost everything) and the attempts while it is down (one an
  // interval) take every room at once.
  void refreshDirectory(enet_uint32 t) {
    const auto interval = static_cast<std::uint32_t>(RoomDirectory::kRefreshInterval.count());
    const std::uint32_t since = wire::timeDifference(t, lastRefresh);
    if (!refreshedOnce || (directory->available() && directory->rebuildDue() && since >= interval / 4) ||
        (!directory->available() && since >= interval)) {
      refreshedOnce = true;
      lastRefresh = t;
      refreshed.clear();
      for (Room* room : roomList) refreshed.push_back(record(*room, static_cast<int>(room->players.size())));
      directory->refresh(loopRecord(), refreshed);
      return;
    }
    if (!directory->available()) return;
    for (SweepPart part = refreshSweep.next(t, kRefreshParts); part.last > part.first;
         part = refreshSweep.next(t, kRefreshParts)) {
      for (std::size_t j = part.first; j < part.last; ++j) refreshPart(j);
    }
  }
  void refreshPart(std::size_t j) {
    refreshed.clear();
    for (std::size_t i = j; i < roomList.size(); i += kRefreshParts) {
      refreshed.push_back(record(*roomList[i], static_cast<int>(roomList[i]->players.size())));
    }
    // The first part goes even without rooms: it refreshes the loop itself.
    if (j == 0 || !refreshed.empty()) directory->refreshPart(j, loopRecord(), refreshed);
  }
  LoopRecord loopRecord() const { return LoopRecord{loopId, address, connectedCount, settings.serverVersion}; }

  // ---- calls ------------------------------------------------------------

  // A token bucket on the loop's clock: maxCallsPerSecond a second, with a
  // burst of the same size.
  bool allowCall(Client& c) {
    const double rate = settings.maxCallsPerSecond;
    c.tokens = std::min(rate, c.tokens + (now - c.lastRefill) * rate);
    c.lastRefill = now;
    if (c.tokens >= 1) {
      c.tokens -= 1;
      return true;
    }
    // One notice per second is enough to explain the silence.
    if (c.lastLimitNotice < 0 || now - c.lastLimitNotice >= 1) {
      c.lastLimitNotice = now;
      log::warn("room server: {} is over {} messages a second; refusing", who(c), settings.maxCallsPerSecond);
      notice(c, kTooManyCalls,
             "Too many messages: at most " + std::to_string(settings.maxCallsPerSecond) + " a second");
    } else {
      countRefusal(kTooManyCalls);
    }
    return false;
  }

  void relayCall(Client& c, wire::Rpc& m) {
    if (c.room == nullptr) return notice(c, kNotInRoom, "Remote call \"" + m.method() + "\" dropped: not in a room");
    if (m.method().empty() || m.method().size() > settings.maxMethodLength) {
      return notice(c, kBadCall,
                    "Remote call dropped: a method name has 1 to " + std::to_string(settings.maxMethodLength) +
                        " characters");
    }
    if (static_cast<std::size_t>(m.args_size()) > settings.maxArguments) {
      return notice(c, kBadCall, "Remote call \"" + m.method() + "\" dropped: more than " +
                                     std::to_string(settings.maxArguments) + " arguments");
    }
    if (m.target() != wire::TARGET_ALL && m.target() != wire::TARGET_OTHERS) {
      return notice(c, kBadCall, "Remote call \"" + m.method() + "\" dropped: unknown target " +
                                     std::to_string(static_cast<int>(m.target())));
    }
    for (const wire::Arg& a : m.args()) {
      if (a.value_case() == wire::Arg::VALUE_NOT_SET) {
        return notice(c, kBadCall, "Remote call \"" + m.method() + "\" dropped: an argument without a value");
      }
    }
    if (m.method() == kTurnClockCall) {
      return notice(c, kBadCall, "Remote call \"" + m.method() + "\" dropped: only the server sends it");
    }
    followTurn(c, m);
    out.Clear();
    auto* call = out.mutable_rpc_call();
    call->set_view_id(m.view_id());
    call->set_allocated_method(m.release_method());
    call->set_sender_actor(c.actor);
    call->mutable_args()->Swap(m.mutable_args());
    // Calls to all come back to the sender through here too, so every
    // member sees the same order.
    counters.callsRelayed += sendToRoom(*c.room, m.target() == wire::TARGET_OTHERS ? &c : nullptr);
  }

  // ---- the turn clock ----------------------------------------------------

  // The master client plays side 1, the other player side 2.
  static int sideOf(const Client& c) { return c.actor == c.room->masterActor ? 1 : 2; }

  void followTurn(Client& c, const wire::Rpc& m) {
    std::string text;
    for (const wire::Arg& a : m.args()) {
      if (a.value_case() == wire::Arg::kStringValue) {
        text = a.string_value();
        break;
      }
    }
    Room& room = *c.room;
    MatchRecord::Call call;
    call.method = m.method();
    call.text = text;
    for (const wire::Arg& a : m.args()) {
      if (a.value_case() == wire::Arg::kIntValue) {
        call.number = a.int_value();
        break;
      }
    }
    for (const wire::Arg& a : m.args()) {
      if (a.value_case() == wire::Arg::kBoolValue) {
        call.flag = a.bool_value();
        break;
      }
    }
    room.match.callRelayed(sideOf(c), call);
    const bool started = room.clock.callRelayed(sideOf(c), m.method(), text, now);
    if (started && keptSeats.count(&room) != 0) {
      // No clock runs while a seat is kept: its return starts the turn.
      room.clock.stop();
      clocked.erase(&room);
    } else if (started) {
      turnStarted(room);
    } else if (!room.clock.running()) {
      clocked.erase(&room);
    }
  }

  void turnStarted(Room& room) {
    clocked.insert(&room);
    sendTurnClock(room, room.clock.side(), static_cast<std::int32_t>(room.clock.limit() * 1000));
  }

  // Both devices hear it: the side to move's device throws when the time
  // is up (0 left); both show the count-down.
  void sendTurnClock(Room& room, int side, std::int32_t msLeft) {
    out.Clear();
    auto* call = out.mutable_rpc_call();
    call->set_view_id(kTurnClockView);
    call->set_method(kTurnClockCall);
    call->set_sender_actor(0);
    call->add_args()->set_int_value(side);
    call->add_args()->set_int_value(msLeft);
    sendToRoom(room, nullptr);
  }

  void expireTurnClocks() {
    if (clocked.empty() || now - lastClockCheck < 0.05) return;
    lastClockCheck = now;
    std::vector<std::pair<Room*, int>> due;
    for (Room* room : clocked) {
      if (auto side = room->clock.expire(now)) due.emplace_back(room, *side);
    }
    for (auto [room, side] : due) {
      clocked.erase(room);
      log::info("room server: room \"{}\": side {} let its turn run past {} s; its device throws", room->name, side,
                room->clock.limit());
      sendTurnClock(*room, side, 0);
    }
  }

  void loadLevel(Client& c, const wire::LoadLevel& m) {
    if (c.room == nullptr) return notice(c, kNotInRoom, "Level load not followed: not in a room");
    if (c.actor != c.room->masterActor) {
      return notice(c, kNotMaster, "Level load not followed: only the master client leads the room's loads");
    }
    out.Clear();
    out.mutable_level_load()->set_build_index(m.build_index());
    out.mutable_level_load()->set_sender_actor(c.actor);
    sendToRoom(*c.room, &c);
    // A new board throws first for side 1; the same board again (a
    // rematch) for the side that threw second last time.
    if (c.room->players.size() < 2) return;
    c.room->match.levelLoaded(m.build_index());
    if (c.room->clock.levelLoaded(now, c.room->match.firstSide())) turnStarted(*c.room);
  }

  void setPlayer(Client& c, const wire::SetPlayer& m) {
    if (m.nick_name().size() > settings.maxNickNameLength) {
      return notice(c, kBadName, "Nickname refused: at most " + std::to_string(settings.maxNickNameLength) + " characters");
    }
    if (m.game_version().size() > settings.maxGameVersionLength) {
      return notice(c, kBadName,
                    "Game version refused: at most " + std::to_string(settings.maxGameVersionLength) + " characters");
    }
    c.nickName = m.nick_name();
    // A room stays with the version it was made for; the new version counts
    // from the next room on.
    c.gameVersion = m.game_version();
  }

  // ---- events -----------------------------------------------------------

  // A message cut down on arrival: its fragments' one byte each, all zero.
  bool wasCut(Client& c, const ENetPacket& packet, std::size_t& length) {
    if (c.cut.empty()) return false;
    for (auto it = c.cut.begin(); it != c.cut.end(); ++it) {
      if (it->fragments != packet.dataLength) continue;
      if (std::any_of(packet.data, packet.data + packet.dataLength, [](enet_uint8 b) { return b != 0; })) return false;
      length = it->totalLength;
      c.cut.erase(it);
      return true;
    }
    return false;
  }

  void tooLarge(Client& c, std::size_t length) {
    log::warn("room server: {} sent {} bytes, over the limit of {}; dropped", who(c), length, settings.maxMessageBytes);
    notice(c, kTooLarge,
           "Message of " + std::to_string(length) + " bytes refused: the limit is " +
               std::to_string(settings.maxMessageBytes));
  }

  void received(Client& c, const ENetPacket& packet) {
    if (!c.served()) return;
    if (std::size_t original = 0; wasCut(c, packet, original)) return tooLarge(c, original);
    if (packet.dataLength > settings.maxMessageBytes) {
      log::warn("room server: {} sent {} bytes, over the limit of {}; dropped", who(c), packet.dataLength,
                settings.maxMessageBytes);
      return notice(c, kTooLarge,
                    "Message of " + std::to_string(packet.dataLength) + " bytes refused: the limit is " +
                        std::to_string(settings.maxMessageBytes));
    }
    if (!wire::decode(packet.data, packet.dataLength, in)) {
      ++counters.malformedPackets;
      log::warn("room server: malformed packet of {} bytes from {} dropped", packet.dataLength, who(c));
      if (++c.malformed >= settings.maxMalformedPackets) {
        dropClient(c, kMalformed, "Too many malformed packets");
      }
      return;
    }
    if (!allowCall(c)) return;
    switch (in.body_case()) {
      case wire::ClientMessage::kSetPlayer: return setPlayer(c, in.set_player());
      case wire::ClientMessage::kJoinRandom: return joinRandom(c);
      case wire::ClientMessage::kCreateRoom: return createRoom(c, in.create_room());
      case wire::ClientMessage::kJoinRoom: return joinRoom(c, in.join_room());
      case wire::ClientMessage::kLeaveRoom:
        if (c.room == nullptr) return notice(c, kNotInRoom, "Not in a room");
        leaveRoom(c);
        out.Clear();
        out.mutable_left_room();
        return send(c);
      case wire::ClientMessage::kLoadLevel: return loadLevel(c, in.load_level());
      case wire::ClientMessage::kRpc: return relayCall(c, *in.mutable_rpc());
      case wire::ClientMessage::kGetCount:
        out.Clear();
        out.mutable_count()->set_players_online(static_cast<int>(connectedCount));
        return send(c);
      case wire::ClientMessage::kRedeem: return redeem(c, in.redeem());
      case wire::ClientMessage::kRejoin: return rejoin(c, in.rejoin());
      case wire::ClientMessage::BODY_NOT_SET: return;
      default: return recordsRequest(c);
    }
  }

  void recordsRequest(Client& c) {
    if (records) return records->handle(static_cast<std::size_t>(&c - clients.data()), in);
    out = noRecordsReply(in);
    send(c);
  }

  void connected(std::uint32_t h, ENetPeer* peer) {
    Client& c = clientOf(h, peer);
    c = Client{};
    c.peer = peer;
    c.host = h;
    c.serial = ++nextSerial;
    c.phase = ClientPhase::Lobby;
    halfOpenSince[hosts[h].base + static_cast<std::size_t>(peer - hosts[h].host->peers)] = 0;
    c.tokens = settings.maxCallsPerSecond;
    c.lastRefill = now;
    c.connectedAt = enet_time_get();
    wire::setPeerTimeouts(peer, settings.pingIntervalMs, settings.peerTimeoutMinimumMs, settings.peerTimeoutMaximumMs);
    // Every host keeps a few slots free of clients, so that one more
    // client always finds a slot to hear the refusal in; the loop's own
    // limit is kept here too (its hosts have spare slots for the kernel's
    // uneven spread).
    if (connectedCount >= settings.maxClients || hosts[h].clients + kRefusalSlots >= hosts[h].capacity) {
      c.phase = ClientPhase::TurnedAway;
      dropClient(c, kServerFull, "The server is full (" + std::to_string(settings.maxClients) + " players); try again later");
      return;
    }
    ++connectedCount;
    ++hosts[h].clients;
    log::debug("room server: {} connected from {}", who(c), wire::addressText(peer->address.host, peer->address.port));
    out.Clear();
    out.mutable_welcome()->set_region(settings.region);
    out.mutable_welcome()->set_players_online(static_cast<int>(connectedCount));
    send(c);
  }

  // A few times a second: peers gone quiet are dead, and leave their rooms.
  // It reads the clock itself, so a host nobody writes to is checked too.
  // Handshakes never completed hold a slot no longer than
  // halfOpenLimitMs (the transport alone would keep them up to 30 s). The
  // sweep touches every slot of every host, tens of thousands on a full
  // loop: a few hosts per clock tick rather than all at once, so no turn of
  // the loop stalls on it.
  void dropSilentPeers(enet_uint32 t) {
    for (SweepPart part = silenceSweep.next(t, hosts.size()); part.last > part.first;
         part = silenceSweep.next(t, hosts.size())) {
      if (part.opensRound()) {
        sampleThisRound = wire::timeDifference(t, lastRoundTripSample) >= kRoundTripSampleMs;
        if (sampleThisRound) lastRoundTripSample = t;
      }
      for (std::size_t h = part.first; h < part.last; ++h) checkSilence(static_cast<std::uint32_t>(h), t);
    }
  }

  void checkSilence(std::uint32_t h, enet_uint32 t) {
    ENetHost* host = hosts[h].host;
    if (!wantsTimer(hosts[h], t)) return;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
      ENetPeer* peer = &host->peers[i];
      const std::size_t slot = hosts[h].base + i;
      if (peer->state >= ENET_PEER_STATE_CONNECTING && peer->state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
        if (halfOpenSince[slot] == 0) {
          halfOpenSince[slot] = t | 1u;
        } else if (wire::timeDifference(t, halfOpenSince[slot]) >= settings.halfOpenLimitMs) {
          ++counters.halfOpenDropped;
          halfOpenSince[slot] = 0;
          enet_peer_reset(peer);
        }
        continue;
      }
      halfOpenSince[slot] = 0;
      Client& c = clients[slot];
      if (peer->state != ENET_PEER_STATE_CONNECTED || !c.served()) continue;
      if (sampleThisRound) observeRoundTrip(peer->roundTripTime);
      const std::uint32_t silent =
          std::min(wire::timeDifference(t, peer->lastReceiveTime), wire::timeDifference(t, c.connectedAt));
      if (silent < settings.silentPeerLimitMs) continue;
      log::info("room server: {} silent for {} ms; dropped", who(c), silent);
      disconnected(h, peer);
      enet_peer_reset(peer);
    }
    // Slots let go since the last check leave the reach of the host's sweeps.
    fitToUse(*host, hosts[h].capacity);
  }

  void observeRoundTrip(enet_uint32 ms) {
    std::size_t b = 0;
    while (b < kRoundTripBoundsMs.size() && ms > kRoundTripBoundsMs[b]) ++b;
    ++counters.roundTripBuckets[b];
    counters.roundTripSumMs += ms;
    ++counters.roundTripCount;
  }

  void disconnected(std::uint32_t h, ENetPeer* peer, bool keepSeat = true) {
    Client& c = clientOf(h, peer);
    if (c.phase == ClientPhase::Unused) return;
    log::debug("room server: {} disconnected", who(c));
    leaveRoom(c, keepSeat);
    if (records) records->forget(static_cast<std::size_t>(&c - clients.data()));
    const bool wasCounted = c.counted();
    c.phase = ClientPhase::Unused;
    c.cut.clear();
    if (!wasCounted) return;
    --connectedCount;
    --hosts[h].clients;
  }

  void handle(std::uint32_t h, ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: connected(h, event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        received(clientOf(h, event.peer), *event.packet);
        enet_packet_destroy(event.packet);
        break;
      // A client that says it leaves gives its seat up; any other end of a
      // connection (a time-out) is a drop.
      case ENET_EVENT_TYPE_DISCONNECT: disconnected(h, event.peer, event.data != wire::kLeavingDisconnect); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }

  // One service of a host sweeps every peer slot it has, so hosts are kept
  // small and serviced only when their socket is readable or their timer is
  // due. Each pass of the transport's service reads a batch and returns at
  // its end (the event without a peer) before sending anything; the events
  // it queued are handled with the cheap check, so what the host owes its
  // peers (acknowledgements) leaves with the replies, in the next pass's
  // send or the pump's flush. A few passes at most: the socket stays
  // readable for the next pump.
  void service(std::uint32_t h, bool readable) {
    HostSlot& slot = hosts[h];
    ENetEvent event;
    int result = 0;
    servicing.impl = this;
    servicing.host = h;
    sockets.beginService(slot.host->socket, readable);
    for (int pass = 0;; ++pass) {
      result = enet_host_service(slot.host, &event, 0);
      if (result <= 0) break;
      bool passEnded = false;
      do {
        if (event.peer != nullptr) {
          handle(h, event);
        } else {
          passEnded = true;
        }
        result = enet_host_check_events(slot.host, &event);
      } while (result > 0);
      // An event before the pass's end (a connection, a time-out): the pass
      // goes on with the next service.
      if (passEnded && (!sockets.moreWaiting() || pass >= 7)) break;
    }
    // What it read may owe acknowledgements, which no longer leave inside
    // the service: the pump's flush sends them, with any replies.
    if (sockets.received() > 0 && !slot.owing) {
      slot.owing = true;
      owingHosts.push_back(h);
    }
    sockets.endService();
    servicing.impl = nullptr;
    slot.lastService = slot.host->serviceTime;
    if (result < 0) log::warn("room server: the transport reported a socket error");
  }

  // A host with clients, or one that heard from someone lately (a handshake
  // or a farewell in progress), is serviced on a timer for resends, pings
  // and time-outs: soon when it sent something and has heard nothing since
  // (an acknowledgement may be lost), else at the idle pace. Every datagram
  // services the host anyway, and any service resends what is due.
  bool wantsTimer(const HostSlot& slot, enet_uint32 t) const {
    return slot.clients > 0 || wire::timeDifference(t, slot.lastDatagram) < kLingerMs;
  }
  std::uint32_t timerMs(const HostSlot& slot) const {
    const bool awaiting = slot.sentTurn >= slot.heardTurn;  // sent in or after the turn it last heard in
    return awaiting ? settings.quietHostServiceMs : settings.idleHostServiceMs;
  }
  static constexpr enet_uint32 kLingerMs = 10000;

  bool openHosts(const ENetAddress& address) {
    const std::size_t count = hostCount();
    const std::size_t slots = slotsPerHost();
    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
      log::error("room server: no event queue: {}", std::strerror(errno));
      return false;
    }
    ENetAddress bound = address;
    if (count > 1) {
      // Several hosts share the port through SO_REUSEPORT; the kernel keeps
      // one client's address pair on one socket. A plain probe first: it
      // fails when anyone holds the port (another copy of the game or a
      // server), so two servers never split one port between them, and it
      // names the port when any free one was asked for.
      const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in sin{};
      sin.sin_family = AF_INET;
      sin.sin_addr.s_addr = address.host;
      sin.sin_port = htons(address.port);
      socklen_t length = sizeof sin;
      const bool free = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
                        ::getsockname(probe, reinterpret_cast<sockaddr*>(&sin), &length) == 0;
      if (probe >= 0) ::close(probe);
      if (!free) return false;
      bound.port = ntohs(sin.sin_port);
    }
    for (std::size_t i = 0; i < count; ++i) {
      HostSlot slot;
      if (count == 1) {
        slot.host = enet_host_create(&bound, slots, 1, 0, 0);
      } else {
        // Created unbound, with the transport's own socket options; bound
        // here once it may share the port.
        slot.host = enet_host_create(nullptr, slots, 1, 0, 0);
        if (slot.host != nullptr) {
          const int on = 1;
          sockaddr_in sin{};
          sin.sin_family = AF_INET;
          sin.sin_addr.s_addr = bound.host;
          sin.sin_port = htons(bound.port);
          if (::setsockopt(slot.host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
              ::bind(slot.host->socket, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
            enet_host_destroy(slot.host);
            slot.host = nullptr;
          } else {
            slot.host->address = bound;
          }
        }
      }
      if (slot.host == nullptr) return false;
      // Fragments of a message over the limit are cut down before the
      // transport reads them, so it never reassembles more than this.
      slot.host->maximumPacketSize = std::max<std::size_t>(settings.maxMessageBytes * 4, 64 * 1024);
      slot.host->intercept = &Impl::intercept;
      slot.host->duplicatePeers = std::max<std::size_t>(1, settings.maxPeersPerAddress);
      slot.base = i * slots;
      slot.capacity = slots;
      fitToUse(*slot.host, slots);
      sockets.own(slot.host->socket);
      hosts.push_back(slot);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = static_cast<std::uint32_t>(i);
      if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, slot.host->socket, &ev) != 0) {
        log::error("room server: cannot watch a socket: {}", std::strerror(errno));
        return false;
      }
    }
    if (directory->wakeFd() >= 0) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = kDirectoryAnswers;
      if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, directory->wakeFd(), &ev) != 0) {
        log::error("room server: cannot watch the room directory's answers: {}", std::strerror(errno));
        return false;
      }
    }
    boundPort = hosts.front().host->address.port;
    clients.assign(count * slots, Client{});
    halfOpenSince.assign(count * slots, 0);
    return true;
  }

  // A copy of the counters for other threads (the metrics), once a second.
  void publish(enet_uint32 t) {
    if (wire::timeDifference(t, lastPublish) < 1000) return;
    lastPublish = t;
    LoopStats copy = counters;
    copy.clients = connectedCount;
    copy.rooms = rooms.size();
    copy.hosts = hosts.size();
    std::lock_guard lock(publishedMutex);
    published = copy;
  }
  enet_uint32 lastPublish = 0;
  mutable std::mutex publishedMutex;
  LoopStats published;

  static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent* event) {
    auto* self = static_cast<Impl*>(servicing.impl);
    if (self == nullptr || servicing.host >= self->hosts.size() || self->hosts[servicing.host].host != host) return 0;
    if (self->sockets.takeEndOfPass(host, event)) return 1;
    if (opensHandshake(*host)) reachOneMore(*host, self->hosts[servicing.host].capacity);
    host->receivedDataLength = shrinkOversizedFragments(
        host->receivedData, host->receivedDataLength, self->settings.maxMessageBytes,
        [&](std::uint16_t peerId, std::uint16_t start, std::uint32_t total, std::uint32_t fragments) {
          self->noteCut(servicing.host, peerId, start, total, fragments);
        });
    return 0;
  }

  void noteCut(std::uint32_t h, std::uint16_t peerId, std::uint16_t start, std::uint32_t total, std::uint32_t fragments) {
    if (peerId >= hosts[h].capacity) return;
    Client& c = clients[hosts[h].base + peerId];
    for (const CutMessage& m : c.cut) {
      if (m.startSequence == start) return;  // another fragment of one already noted
    }
    if (c.cut.size() >= 8) c.cut.erase(c.cut.begin());
    c.cut.push_back(CutMessage{start, total, fragments});
  }

  std::size_t hostCount() const {
    return std::max<std::size_t>(1, (settings.maxClients + settings.peersPerHost - 1) / settings.peersPerHost);
  }
  // Room for the kernel's uneven spread over the hosts (about four standard
  // deviations of it); one host holds everything when one is enough.
  std::size_t slotsPerHost() const {
    // One host holds everything when one is enough, with a few slots over
    // the limit so the clients beyond it hear why they are refused.
    if (hostCount() == 1) return std::min(settings.maxClients + kRefusalSlots + 6, kMaxPeersPerHost);
    const auto spread = static_cast<std::size_t>(4 * std::sqrt(static_cast<double>(settings.peersPerHost))) + 8;
    return std::min(settings.peersPerHost + spread, kMaxPeersPerHost);
  }

  void pump(std::uint32_t waitMs) {
    const TransportSocketHooksInstalled batched(sockets);
    epoll_event ready[64];
    // An idle loop sleeps as long as it is allowed; one with live hosts
    // wakes for their timers.
    const int timeout = static_cast<int>(anyTimerWanted ? std::min(waitMs, settings.quietHostServiceMs) : waitMs);
    const int n = ::epoll_wait(epollFd, ready, 64, timeout);
    const enet_uint32 t = enet_time_get();
    ++turn;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t h = ready[i].data.u32;
      if (h == kDirectoryAnswers) {
        directory->deliver();
        continue;
      }
      hosts[h].lastDatagram = t;
      hosts[h].heardTurn = turn;
      anyTimerWanted = true;
      service(h, true);
    }
    // Quiet hosts on their timer, at most once per clock tick of the check.
    if (t != lastTimerCheck) {
      lastTimerCheck = t;
      anyTimerWanted = false;
      for (std::uint32_t h = 0; h < hosts.size(); ++h) {
        HostSlot& slot = hosts[h];
        if (!wantsTimer(slot, t)) continue;
        anyTimerWanted = true;
        if (wire::timeDifference(t, slot.lastService) >= timerMs(slot)) service(h, false);
      }
      dropSilentPeers(t);
      expireTurnClocks();
      expireKeptSeats();
      refreshDirectory(t);
      publish(t);
    }
    // Without a wake-up for its answers, the directory is looked at every pump.
    if (directory->wakeFd() < 0) directory->deliver();
    if (records) records->deliver([this](std::size_t slot, const wire::ServerMessage& reply) {
      const ClientPhase phase = clients[slot].phase;
      if (phase != ClientPhase::Lobby && phase != ClientPhase::InRoom) return;
      out = reply;
      send(clients[slot]);
    });
    for (std::uint32_t h : dirtyHosts) {
      hosts[h].dirty = false;
      hosts[h].owing = false;  // its flush sends them
      hosts[h].sentTurn = turn;
      enet_host_flush(hosts[h].host);
    }
    dirtyHosts.clear();
    // Acknowledgements alone: nothing the peers must answer, so the host
    // keeps its idle timer.
    for (std::uint32_t h : owingHosts) {
      if (hosts[h].owing) enet_host_flush(hosts[h].host);
      hosts[h].owing = false;
    }
    owingHosts.clear();
    sendBatch(t);
  }

  // The pump's datagrams leave together. One the kernel refused is lost
  // like any datagram; the transport resends what was reliable.
  void sendBatch(enet_uint32 t) {
    const SendFailures failed = sockets.flush();
    counters.datagramsDropped += failed.dropped;
    if (failed.refused == 0 || wire::timeDifference(t, lastSendFailureLog) < 1000) return;
    lastSendFailureLog = t;
    log::warn("room server: {} datagram(s) could not be sent: {}", failed.refused, std::strerror(failed.firstError));
  }
  enet_uint32 lastSendFailureLog = 0;
};

RoomLoop::RoomLoop(ServerSettings settings, std::shared_ptr<RoomDirectory> directory)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(directory))) {}
RoomLoop::~RoomLoop() = default;

bool RoomLoop::listen(std::uint16_t port, const std::string& bindAddress) {
  if (!impl_->hosts.empty()) return true;
  if (!wire::initTransport()) {
    log::error("room server: the transport library did not start");
    return false;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
    log::error("room server: \"{}\" is not an IPv4 address", bindAddress);
    return false;
  }
  if (!impl_->openHosts(address)) {
    impl_->close();
    // Not a warning in itself: a second copy of the game finds the port
    // held by the first and joins it. The standalone server says more.
    log::info("room server: cannot listen on UDP {}:{} (in use?)", bindAddress.empty() ? "*" : bindAddress, port);
    return false;
  }
  Impl& d = *impl_;
  const std::string host = d.settings.publicHost.empty() ? "127.0.0.1" : d.settings.publicHost;
  d.address = host + ":" + std::to_string(d.boundPort);
  d.loopId = d.address + "/" + randomToken(6);
  d.refreshDirectory(enet_time_get());
  log::info("room server: listening on UDP {} (region \"{}\", {} host(s) of {} peers)",
            wire::addressText(address.host, impl_->boundPort), impl_->settings.region, impl_->hosts.size(),
            impl_->slotsPerHost());
  return true;
}

bool RoomLoop::listening() const { return !impl_->hosts.empty(); }

std::uint16_t RoomLoop::port() const { return impl_->boundPort; }

void RoomLoop::pump(double nowSeconds, std::uint32_t waitMs) {
  Impl& d = *impl_;
  if (d.hosts.empty()) return;
  d.now = std::max(d.now, nowSeconds);
  d.pump(waitMs);
}

LoopStats RoomLoop::stats() const {
  LoopStats s = impl_->counters;
  s.clients = impl_->connectedCount;
  s.rooms = impl_->rooms.size();
  s.hosts = impl_->hosts.size();
  return s;
}

int RoomLoop::hostOf(const std::string& nickName) const {
  for (const Client& c : impl_->clients) {
    if (c.counted() && c.nickName == nickName) return static_cast<int>(c.host);
  }
  return -1;
}

const ServerSettings& RoomLoop::settings() const { return impl_->settings; }

LoopStats RoomLoop::publishedStats() const {
  std::lock_guard lock(impl_->publishedMutex);
  return impl_->published;
}

const std::string& RoomLoop::id() const { return impl_->loopId; }
const std::string& RoomLoop::address() const { return impl_->address; }

void RoomLoop::serveRecords(RecordsService& service) { impl_->records = std::make_unique<RecordsEndpoint>(service); }

}  // namespace s3d::server
