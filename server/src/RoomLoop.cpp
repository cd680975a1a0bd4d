#include "server/src/RoomLoop.h"

#include "platform/log/Log.h"
#include "server/records/RecordsService.h"
#include "server/wire/Wire.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace s3d::server {
namespace {

struct Room;

// One connected peer. Slots are indexed by the peer's place in the host, so
// a connection costs no allocation after the first.
struct Client {
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool closing = false;  // being disconnected: nothing more it sends counts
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
  bool turnedAway = false;        // refused for a full loop: never counted
};

// One transport host of the loop and what the loop knows of it.
struct HostSlot {
  ENetHost* host = nullptr;
  std::size_t base = 0;            // its peers' first client slot
  std::size_t clients = 0;         // connected clients it serves
  enet_uint32 lastService = 0;     // transport clock
  enet_uint32 lastDatagram = 0;    // transport clock of the last readiness
  enet_uint32 lastSend = 0;        // transport clock of the last flush
  bool dirty = false;              // something queued since its last send
};

struct Member {
  Client* client;
  int actor;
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
  bool joinable = false;  // listed for random matchmaking
};

std::string roomKey(const std::string& version, const std::string& name) {
  std::string key;
  key.reserve(version.size() + name.size() + 1);
  key.append(version).push_back('\0');
  key.append(name);
  return key;
}

}  // namespace

struct RoomLoop::Impl {
  explicit Impl(ServerSettings s) : settings(std::move(s)) {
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
    for (HostSlot& h : hosts) {
      if (h.host != nullptr) enet_host_destroy(h.host);
    }
    hosts.clear();
    if (epollFd >= 0) ::close(epollFd);
    epollFd = -1;
  }

  ServerSettings settings;
  std::vector<HostSlot> hosts;
  std::vector<std::uint32_t> dirtyHosts;
  int epollFd = -1;
  std::uint16_t boundPort = 0;
  enet_uint32 lastTimerCheck = 0;
  bool anyTimerWanted = true;
  std::vector<Client> clients;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  // Rooms random matchmaking may fill: (version, creation order, room).
  std::set<std::tuple<std::string, std::uint64_t, Room*>> joinable;
  std::uint64_t nextSeq = 1;
  std::size_t connectedCount = 0;
  double now = 0;
  enet_uint32 lastSilenceScan = 0;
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
      if (m.client == skip) continue;
      if (enet_peer_send(m.client->peer, 0, packet) == 0) ++sent;
      markDirty(m.client->host);
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return sent;
  }

  void refuse(Client& c, wire::Request request, int code, const std::string& message) {
    ++counters.refusals;
    out.Clear();
    auto* r = out.mutable_refused();
    r->set_request(request);
    r->set_code(code);
    r->set_message(message);
    send(c);
  }

  void notice(Client& c, int code, const std::string& message, bool disconnecting = false) {
    ++counters.refusals;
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
    c.closing = true;
    enet_peer_disconnect_later(c.peer, static_cast<enet_uint32>(code));
    markDirty(c.host);
  }

  // ---- rooms ------------------------------------------------------------

  void reindex(Room& room) {
    const bool should = room.isOpen && room.isVisible && static_cast<int>(room.players.size()) < room.maxPlayers;
    if (should == room.joinable) return;
    auto entry = std::make_tuple(room.version, room.seq, &room);
    if (should) {
      joinable.insert(std::move(entry));
    } else {
      joinable.erase(entry);
    }
    room.joinable = should;
  }

  void fillPlayer(wire::Player* p, const Member& m) {
    p->set_actor_number(m.actor);
    p->set_nick_name(m.client->nickName);
  }

  void enter(Client& c, Room& room, bool created) {
    Member member{&c, room.nextActor++};
    room.players.push_back(member);
    if (created) room.masterActor = member.actor;
    c.room = &room;
    c.actor = member.actor;
    reindex(room);

    out.Clear();
    auto* j = out.mutable_joined();
    j->set_name(room.name);
    j->set_created(created);
    j->set_is_open(room.isOpen);
    j->set_is_visible(room.isVisible);
    j->set_max_players(room.maxPlayers);
    j->set_local_actor(member.actor);
    j->set_master_actor(room.masterActor);
    for (const Member& m : room.players) fillPlayer(j->add_players(), m);
    send(c);

    if (room.players.size() > 1) {
      out.Clear();
      fillPlayer(out.mutable_player_entered()->mutable_player(), member);
      sendToRoom(room, &c);
    }
  }

  // A player who leaves is gone, whether it asked to stay inactive or not:
  // the others hear player-left, and the master passes on in join order.
  void leaveRoom(Client& c) {
    Room* room = c.room;
    if (room == nullptr) return;
    c.room = nullptr;
    auto it = std::find_if(room->players.begin(), room->players.end(), [&](const Member& m) { return m.client == &c; });
    if (it == room->players.end()) return;
    const Member gone = *it;
    room->players.erase(it);
    if (room->players.empty()) {
      if (room->joinable) joinable.erase(std::make_tuple(room->version, room->seq, room));
      rooms.erase(room->key);
      return;
    }
    if (gone.actor == room->masterActor) room->masterActor = room->players.front().actor;
    reindex(*room);
    out.Clear();
    auto* left = out.mutable_player_left();
    left->mutable_player()->set_actor_number(gone.actor);
    left->mutable_player()->set_nick_name(c.nickName);
    left->set_master_actor(room->masterActor);
    sendToRoom(*room, nullptr);
  }

  bool nameFits(const std::string& name) const { return !name.empty() && name.size() <= settings.maxRoomNameLength; }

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
    std::string key = roomKey(c.gameVersion, m.name());
    if (rooms.count(key) != 0) return refuse(c, kind, kRoomNameTaken, "A room named \"" + m.name() + "\" already exists");
    if (static_cast<int>(rooms.size()) >= settings.maxRooms) {
      return refuse(c, kind, kTooManyRooms,
                    "The server holds its limit of " + std::to_string(settings.maxRooms) + " rooms; try again later");
    }
    auto room = std::make_unique<Room>();
    room->key = key;
    room->name = m.name();
    room->version = c.gameVersion;
    room->isOpen = m.is_open();
    room->isVisible = m.is_visible();
    room->maxPlayers = maxPlayers;
    room->seq = nextSeq++;
    Room& r = *room;
    rooms.emplace(std::move(key), std::move(room));
    enter(c, r, true);
  }

  void joinRoom(Client& c, const wire::JoinRoom& m) {
    constexpr auto kind = wire::REQUEST_JOIN_ROOM;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    if (!nameFits(m.name())) {
      return refuse(c, kind, kBadName,
                    "A room name has 1 to " + std::to_string(settings.maxRoomNameLength) + " characters");
    }
    auto it = rooms.find(roomKey(c.gameVersion, m.name()));
    if (it == rooms.end()) return refuse(c, kind, kRoomMissing, "No room named \"" + m.name() + "\"");
    Room& room = *it->second;
    if (!room.isOpen) return refuse(c, kind, kRoomClosed, "Room \"" + m.name() + "\" is closed");
    if (static_cast<int>(room.players.size()) >= room.maxPlayers) {
      return refuse(c, kind, kRoomFull, "Room \"" + m.name() + "\" is full");
    }
    enter(c, room, false);
  }

  void joinRandom(Client& c) {
    constexpr auto kind = wire::REQUEST_JOIN_RANDOM;
    if (c.room != nullptr) return refuse(c, kind, kAlreadyInRoom, "Already in room \"" + c.room->name + "\"");
    // The room that has waited longest for this version comes first.
    auto it = joinable.lower_bound(std::make_tuple(c.gameVersion, std::uint64_t{0}, static_cast<Room*>(nullptr)));
    if (it == joinable.end() || std::get<0>(*it) != c.gameVersion) {
      return refuse(c, kind, kNoOpenRoom, "No open room to join");
    }
    enter(c, *std::get<2>(*it), false);
  }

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
    ++counters.refusals;
    // One notice per second is enough to explain the silence.
    if (c.lastLimitNotice < 0 || now - c.lastLimitNotice >= 1) {
      c.lastLimitNotice = now;
      log::warn("room server: {} is over {} messages a second; refusing", who(c), settings.maxCallsPerSecond);
      notice(c, kTooManyCalls,
             "Too many messages: at most " + std::to_string(settings.maxCallsPerSecond) + " a second");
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
    for (const wire::Arg& a : m.args()) {
      if (a.value_case() == wire::Arg::VALUE_NOT_SET) {
        return notice(c, kBadCall, "Remote call \"" + m.method() + "\" dropped: an argument without a value");
      }
    }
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

  void loadLevel(Client& c, const wire::LoadLevel& m) {
    if (c.room == nullptr) return notice(c, kNotInRoom, "Level load not followed: not in a room");
    if (c.actor != c.room->masterActor) {
      return notice(c, kNotMaster, "Level load not followed: only the master client leads the room's loads");
    }
    out.Clear();
    out.mutable_level_load()->set_build_index(m.build_index());
    out.mutable_level_load()->set_sender_actor(c.actor);
    sendToRoom(*c.room, &c);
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

  void received(Client& c, const ENetPacket& packet) {
    if (!c.connected || c.closing) return;
    if (packet.dataLength > settings.maxMessageBytes) {
      ++counters.refusals;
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
    c.connected = true;
    c.tokens = settings.maxCallsPerSecond;
    c.lastRefill = now;
    c.connectedAt = enet_time_get();
    wire::setPeerTimeouts(peer, settings.pingIntervalMs, settings.peerTimeoutMinimumMs, settings.peerTimeoutMaximumMs);
    if (connectedCount >= settings.maxClients) {
      // The loop's hosts have spare slots (the kernel spreads clients over
      // them unevenly), so the loop's own limit is kept here.
      c.turnedAway = true;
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
  void dropSilentPeers(enet_uint32 t) {
    if (wire::timeDifference(t, lastSilenceScan) < 250) return;
    lastSilenceScan = t;
    for (std::uint32_t h = 0; h < hosts.size(); ++h) {
      ENetHost* host = hosts[h].host;
      if (hosts[h].clients == 0) continue;
      for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        Client& c = clients[hosts[h].base + i];
        if (peer->state != ENET_PEER_STATE_CONNECTED || !c.connected) continue;
        const std::uint32_t silent =
            std::min(wire::timeDifference(t, peer->lastReceiveTime), wire::timeDifference(t, c.connectedAt));
        if (silent < settings.silentPeerLimitMs) continue;
        log::info("room server: {} silent for {} ms; dropped", who(c), silent);
        disconnected(h, peer);
        enet_peer_reset(peer);
      }
    }
  }

  void disconnected(std::uint32_t h, ENetPeer* peer) {
    Client& c = clientOf(h, peer);
    if (!c.connected) return;
    log::debug("room server: {} disconnected", who(c));
    leaveRoom(c);
    if (records) records->forget(static_cast<std::size_t>(&c - clients.data()));
    c.connected = false;
    if (c.turnedAway) return;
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
      case ENET_EVENT_TYPE_DISCONNECT: disconnected(h, event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }

  // One service of a host sweeps every peer slot it has (twice), so hosts
  // are kept small and serviced only when their socket is readable or their
  // timer is due. Events it queued are taken with the cheap check; a large
  // batch suggests more is waiting in the socket.
  void service(std::uint32_t h) {
    HostSlot& slot = hosts[h];
    ENetEvent event;
    int result = 0;
    for (int round = 0; round < 8; ++round) {
      result = enet_host_service(slot.host, &event, 0);
      if (result <= 0) break;
      int batch = 0;
      do {
        ++batch;
        handle(h, event);
        result = enet_host_check_events(slot.host, &event);
      } while (result > 0);
      if (batch < 64) break;
    }
    slot.lastService = slot.host->serviceTime;
    // The service sent what was queued before it; what the events queued
    // goes out with the pump's flush.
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
    const bool awaiting = static_cast<std::uint32_t>(slot.lastSend - slot.lastDatagram) < 86400000u;  // sent at or after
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
      slot.host->maximumPacketSize = std::max<std::size_t>(settings.maxMessageBytes * 4, 64 * 1024);
      slot.base = i * slots;
      hosts.push_back(slot);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = static_cast<std::uint32_t>(i);
      if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, slot.host->socket, &ev) != 0) {
        log::error("room server: cannot watch a socket: {}", std::strerror(errno));
        return false;
      }
    }
    boundPort = hosts.front().host->address.port;
    clients.assign(count * slots, Client{});
    return true;
  }

  std::size_t hostCount() const {
    return std::max<std::size_t>(1, (settings.maxClients + settings.peersPerHost - 1) / settings.peersPerHost);
  }
  // Room for the kernel's uneven spread over the hosts (about four standard
  // deviations of it); one host holds everything when one is enough.
  std::size_t slotsPerHost() const {
    if (hostCount() == 1) return std::min(settings.maxClients, kMaxPeersPerHost);
    const auto spread = static_cast<std::size_t>(4 * std::sqrt(static_cast<double>(settings.peersPerHost))) + 8;
    return std::min(settings.peersPerHost + spread, kMaxPeersPerHost);
  }

  void pump(std::uint32_t waitMs) {
    epoll_event ready[64];
    // An idle loop sleeps as long as it is allowed; one with live hosts
    // wakes for their timers.
    const int timeout = static_cast<int>(anyTimerWanted ? std::min(waitMs, settings.quietHostServiceMs) : waitMs);
    const int n = ::epoll_wait(epollFd, ready, 64, timeout);
    const enet_uint32 t = enet_time_get();
    for (int i = 0; i < n; ++i) {
      const std::uint32_t h = ready[i].data.u32;
      hosts[h].lastDatagram = t;
      anyTimerWanted = true;
      service(h);
    }
    // Quiet hosts on their timer, at most once per clock tick of the check.
    if (t != lastTimerCheck) {
      lastTimerCheck = t;
      anyTimerWanted = false;
      for (std::uint32_t h = 0; h < hosts.size(); ++h) {
        HostSlot& slot = hosts[h];
        if (!wantsTimer(slot, t)) continue;
        anyTimerWanted = true;
        if (wire::timeDifference(t, slot.lastService) >= timerMs(slot)) service(h);
      }
      dropSilentPeers(t);
    }
    if (records) records->deliver([this](std::size_t slot, const wire::ServerMessage& reply) {
      if (!clients[slot].connected || clients[slot].closing) return;
      out = reply;
      send(clients[slot]);
    });
    for (std::uint32_t h : dirtyHosts) {
      hosts[h].dirty = false;
      hosts[h].lastSend = t;
      enet_host_flush(hosts[h].host);
    }
    dirtyHosts.clear();
  }
};

RoomLoop::RoomLoop(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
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
    if (c.connected && !c.turnedAway && c.nickName == nickName) return static_cast<int>(c.host);
  }
  return -1;
}

const ServerSettings& RoomLoop::settings() const { return impl_->settings; }

void RoomLoop::serveRecords(RecordsService& service) { impl_->records = std::make_unique<RecordsEndpoint>(service); }

}  // namespace s3d::server
