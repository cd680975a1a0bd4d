/*
 * Plays the client's side of networked rooms over ENet. A worker thread alone touches the socket;
 * it takes commands from the main thread through one queue and returns messages and disconnects
 * through another, both under one mutex. On the main thread, apply() turns those events into
 * changes of phase and room and into callbacks for the scripts, while the public calls check the
 * phase and queue requests. Every connection attempt gets a new generation number, which lets both
 * sides discard what belongs to a replaced connection. While a scene loads, events wait in order
 * until it has started. Moves to another server and returns after a drop share the ordinary
 * connect path, and the phase decides what the client sends on the server's welcome.
 */
#include "backends/net/RoomClient.h"

#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "server/src/EmbeddedRoomServer.h"
#include "server/src/ServerSettings.h"
#include "server/wire/Wire.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace s3d::net {

std::uint16_t defaultServerPort() { return server::kDefaultPort; }

// Splits at the last colon, so "host:7000" gives "host" and 7000, and a text without a colon takes
// the default port. On failure only error is written; host and port keep the values the caller
// had.
bool parseServerAddress(std::string_view text, std::string& host, std::uint16_t& port, std::string& error) {
  const auto colon = text.rfind(':');
  std::string_view h = colon == std::string_view::npos ? text : text.substr(0, colon);
  if (h.empty()) {
    error = "the server address \"" + std::string(text) + "\" has no host (expected HOST:PORT)";
    return false;
  }
  std::uint16_t p = server::kDefaultPort;
  if (colon != std::string_view::npos) {
    std::string_view digits = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so the end test rejects "80x" as
    // well as an empty port. The value is parsed as unsigned because 70000 must be seen as too
    // large; in 16 bits it would wrap to 4464 and pass.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535) {
      error = "the server address \"" + std::string(text) + "\" has no port from 1 to 65535 (expected HOST:PORT)";
      return false;
    }
    p = static_cast<std::uint16_t>(value);
  }
  host = std::string(h);
  port = p;
  return true;
}

namespace {

// What the worker hands to the main thread.
struct Inbound {
  // Message fills the message field, Disconnected fills cause.
  enum class Kind { Message, Disconnected } kind = Kind::Message;
  // The connection the event came from, which apply() compares with the main thread's current one.
  std::uint64_t generation = 0;
  wire::ServerMessage message;
  std::string cause;
};

struct Command {
  enum class Kind { Connect, Send, Disconnect };
  explicit Command(Kind k) : kind(k) {}
  Kind kind;
  // Stamped by the main thread. The worker ignores a Send or Disconnect whose number is not that
  // of its present peer, so a request meant for an old connection cannot reach a new one.
  std::uint64_t generation = 0;
  std::string bytes;  // Send: the message; Connect: the host
  std::uint16_t port = 0;
  // Connect: a handshake not completed within this long is given up (0:
  // the transport's own time-out), so a return after a drop tries often.
  std::uint32_t handshakeLimitMs = 0;
};

// Clears ok for an argument without a value but never sets it, so one flag, true at the start, can
// cover a whole argument list. The value returned in that case is only a filler.
Value toValue(const wire::Arg& a, bool& ok) {
  switch (a.value_case()) {
    case wire::Arg::kIntValue: return Value(static_cast<std::int32_t>(a.int_value()));
    case wire::Arg::kBoolValue: return Value(a.bool_value());
    case wire::Arg::kStringValue: return Value(a.string_value());
    case wire::Arg::kFloatValue: return Value(a.float_value());
    case wire::Arg::VALUE_NOT_SET: break;
  }
  ok = false;
  return Value(false);
}

// The counterpart of toValue(). The last branch takes every type not named before it as a string,
// so a new alternative in Value needs its own branch here.
void toArg(const Value& v, wire::Arg& a) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // The types are compared exactly, so a bool stays a bool on the wire and does not turn
        // into an integer.
        if constexpr (std::is_same_v<T, bool>) {
          a.set_bool_value(x);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          a.set_int_value(x);
        } else if constexpr (std::is_same_v<T, float>) {
          a.set_float_value(x);
        } else {
          a.set_string_value(x);
        }
      },
      v);
}

}  // namespace

// Where the client stands (WIRE.md's client state machine). Moving: the
// server sent us to another loop or server for our seat; the scripts see
// nothing of it until the room is joined (or the request refused).
// Rejoining: the link dropped mid-match; the client connects again and asks
// for its kept seat, while the scripts still see the room.
enum class ClientPhase { Disconnected, Connecting, Connected, InRoom, Leaving, Moving, Rejoining };

// Held by shared_ptr so that posted drains and the scene subscription can keep weak pointers and
// do nothing once the client is gone. The worker may use only the shared section and config, which
// is settled before the thread starts; the other fields have no lock.
struct RoomClient::State : std::enable_shared_from_this<RoomClient::State> {
  explicit State(RoomClientConfig c) : config(std::move(c)) {
    // Port 0 stands for the default. It is replaced here so that connecting and isDefaultLocal()
    // work with real numbers.
    if (config.port == 0) config.port = server::kDefaultPort;
    if (config.localDefaultPort == 0) config.localDefaultPort = server::kDefaultPort;
  }

  RoomClientConfig config;
  RoomClient* owner = nullptr;

  // ---- shared with the worker (under mutex) -----------------------------
  std::mutex mutex;
  std::deque<Command> commands;
  std::deque<Inbound> inbound;
  std::atomic<bool> stop{false};
  std::thread worker;

  // ---- main thread only -------------------------------------------------
  bool alive = true;
  // The number of the newest connection. connectTo() raises it, and so does a refused return, to
  // disown the link being closed.
  std::uint64_t generation = 0;
  // The highest generation whose end has been handled, so that a connection's end is reported once
  // at most.
  std::uint64_t reportedDisconnect = 0;
  ClientPhase phase = ClientPhase::Disconnected;
  bool sync = false;
  std::string nickName;
  std::string version;
  std::string region;
  int playersOnline = 0;
  std::chrono::steady_clock::time_point lastCountAsk{};
  // The reason the server gave before disconnecting us. It takes precedence over the transport's
  // cause and keeps comeBack() from trying again.
  std::string disconnectCause;

  std::optional<RoomInfo> room;  // held in InRoom only
  int localActor = 0;
  int masterActor = 0;
  // Moving: the ticket to show and the request it answers.
  std::string moveTicket;
  wire::Request moveRequest = wire::REQUEST_NONE;
  // The seat's token (a secret: never logged) and how long the server keeps
  // a dropped seat; the server the current connection goes to.
  std::string seatToken;
  int seatSeconds = 0;
  // A level was loaded in this room (the master's, followed, or our own as
  // the master): only then does the server keep a dropped seat.
  bool levelLoadedInRoom = false;
  std::string currentHost;
  std::uint16_t currentPort = 0;
  // Rejoining: the room, until when the seat is kept, and why the link dropped.
  std::string rejoinRoomName;
  // A return asked for by the scripts, kept while the server may send it on
  // to the loop that holds the room.
  std::string movedRejoinName;
  std::string movedRejoinToken;
  std::chrono::steady_clock::time_point rejoinUntil{};
  std::string rejoinCause;
  // How often a return after a drop tries to connect again.
  static constexpr std::uint32_t kRejoinAttemptMs = 1000;

  // Leaving, Moving and Rejoining count as connected too, so scripts that poll this see no gap
  // during a move or a return.
  bool connected() const { return phase != ClientPhase::Disconnected && phase != ClientPhase::Connecting; }

  // True from a scene load's request until that scene starts; drain() then stores events in held
  // instead of applying them.
  bool holding = false;
  int releaseAtLoad = 0;  // the scene load whose start releases the held events
  std::deque<Inbound> held;

  std::unique_ptr<server::EmbeddedRoomServer> embedded;

  // ---- worker -------------------------------------------------------------

  void push(Command c) {
    std::lock_guard lock(mutex);
    commands.push_back(std::move(c));
  }

  // Main thread only, since it reads generation without a lock. Queuing is no promise of delivery:
  // the worker drops the message if that connection is not up when it gets there.
  void send(const wire::ClientMessage& m) {
    Command c(Command::Kind::Send);
    c.generation = generation;
    m.SerializeToString(&c.bytes);
    push(std::move(c));
  }

  void deliverToMain(Inbound in) {
    {
      // The lock covers the queue alone and is released before the post, because drain() takes the
      // same mutex.
      std::lock_guard lock(mutex);
      inbound.push_back(std::move(in));
    }
    // One post per event: a drain finds the queue empty when an earlier one
    // took its event, which costs nothing, and no event waits on a post
    // that a reset of the main thread's queue dropped.
    std::weak_ptr<State> weak = weak_from_this();
    MainThread::post([weak] {
      if (auto s = weak.lock()) s->drain();
    });
  }

  // The worker's loop. Each pass carries out the queued commands, handles the transport's events,
  // checks the two time limits and flushes, until stop is set.
  void run() {
    // No address, so this host only dials out. It has room for one peer with one channel and no
    // bandwidth limits, which is why a Connect must free the old peer before it asks for a new
    // one.
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (host == nullptr) {
      log::error("room client: the transport could not open a socket");
      return;
    }
    ENetPeer* peer = nullptr;
    std::uint64_t peerGeneration = 0;
    bool peerConnected = false;
    bool asked = false;  // the client asked for this disconnect
    std::uint32_t connectedAt = 0;  // transport clock; the handshake does not count as heard
    std::uint32_t connectStartedAt = 0;
    std::uint32_t handshakeLimitMs = 0;
    std::string target;

    // Reports the end of the connection numbered peerGeneration and forgets the peer. It does not
    // release the peer in ENet, so callers do that first, and it must run before peerGeneration is
    // overwritten.
    auto lost = [&](std::string cause) {
      Inbound in;
      in.kind = Inbound::Kind::Disconnected;
      in.generation = peerGeneration;
      in.cause = std::move(cause);
      deliverToMain(std::move(in));
      peer = nullptr;
      peerConnected = false;
    };

    while (!stop.load()) {
      std::deque<Command> todo;
      {
        std::lock_guard lock(mutex);
        // Taking the whole queue at once lets the commands run without the lock, so a slow host
        // name lookup does not block the main thread in push().
        todo.swap(commands);
      }
      for (Command& c : todo) {
        switch (c.kind) {
          case Command::Kind::Connect: {
            if (peer != nullptr) {
              // This frees the peer at once and raises no disconnect event, so the end has to be
              // reported by hand. By now connectTo() has raised the generation, and apply() only
              // logs the old one's end.
              enet_peer_disconnect_now(peer, wire::kLeavingDisconnect);
              lost("Disconnected by the client");
            }
            ENetAddress address{};
            address.port = c.port;
            target = c.bytes + ":" + std::to_string(c.port);
            // Set before the lookup and the connect, so that a failure in either is reported under
            // the new connection's number.
            peerGeneration = c.generation;
            asked = false;
            handshakeLimitMs = c.handshakeLimitMs;
            connectStartedAt = enet_time_get();
            if (enet_address_set_host(&address, c.bytes.c_str()) != 0) {
              lost("Unknown room server host \"" + c.bytes + "\"");
              break;
            }
            // Only starts the handshake; the connection is usable once the CONNECT event has
            // arrived. A null result means no peer was available.
            peer = enet_host_connect(host, &address, 1, 0);
            if (peer == nullptr) {
              lost("Could not start a connection to " + target);
              break;
            }
            wire::setPeerTimeouts(peer, config.pingIntervalMs, config.timeoutMinimumMs, config.timeoutMaximumMs);
            break;
          }
          case Command::Kind::Send:
            // A message sent before the handshake is done is dropped, not kept. A nickname set
            // during a move or a return still arrives, because each welcome sends the player's
            // data again.
            if (peer != nullptr && peerConnected && c.generation == peerGeneration) wire::sendReliable(peer, c.bytes);
            break;
          case Command::Kind::Disconnect:
            if (peer != nullptr && c.generation == peerGeneration) {
              asked = true;
              if (peerConnected) {
                // Waits until the packets already queued have gone out, so a request made just
                // before disconnecting is not cut off. The end then comes as a DISCONNECT event,
                // with asked choosing its cause.
                enet_peer_disconnect_later(peer, wire::kLeavingDisconnect);
              } else {
                // With no finished handshake there is nobody to say goodbye to. A reset raises no
                // event, hence the direct report.
                enet_peer_reset(peer);
                lost("Disconnected by the client");
              }
            }
            break;
        }
      }

      ENetEvent event;
      // Short waits while connected keep calls prompt; idle, wake rarely.
      int result = enet_host_service(host, &event, peer != nullptr ? 2 : 20);
      // Handles everything that is ready: only the first service call may wait, the one at the end
      // of this loop has a wait of 0.
      while (result > 0) {
        switch (event.type) {
          case ENET_EVENT_TYPE_CONNECT:
            peerConnected = true;
            connectedAt = host->serviceTime;
            break;
          case ENET_EVENT_TYPE_RECEIVE: {
            Inbound in;
            in.generation = peerGeneration;
            if (wire::decode(event.packet->data, event.packet->dataLength, in.message)) {
              deliverToMain(std::move(in));
            } else {
              log::warn("room client: malformed packet of {} bytes from the server dropped", event.packet->dataLength);
            }
            // ENet hands a received packet over to the caller, so it is destroyed here whether or
            // not it could be decoded.
            enet_packet_destroy(event.packet);
            break;
          }
          case ENET_EVENT_TYPE_DISCONNECT:
            // An event for a peer already given up must not end the connection that took its
            // place.
            if (event.peer == peer) {
              // asked is tested first because peerConnected is still true after a disconnect the
              // client asked for. With neither set, the handshake never finished.
              lost(asked            ? "Disconnected by the client"
                   : peerConnected ? "Lost the connection to the room server at " + target
                                   : "Could not reach the room server at " + target);
            }
            break;
          case ENET_EVENT_TYPE_NONE: break;
        }
        result = enet_host_service(host, &event, 0);
      }
      // Applies to the handshake alone, and a limit of 0 switches it off. With 1000, an attempt
      // without an answer is dropped after a second, and the report lets comeBack() start the
      // next.
      if (peer != nullptr && !peerConnected && handshakeLimitMs > 0 &&
          wire::timeDifference(enet_time_get(), connectStartedAt) >= handshakeLimitMs) {
        enet_peer_reset(peer);
        lost("Could not reach the room server at " + target);
      }
      // The server pings every half second: a long silence is a dead link,
      // reported now rather than after the transport's back-off.
      if (peer != nullptr && peerConnected && !asked &&
          std::min(wire::timeDifference(host->serviceTime, peer->lastReceiveTime),
                   wire::timeDifference(host->serviceTime, connectedAt)) >= config.silenceLimitMs) {
        // The smaller of two ages was compared with the limit: a connection made 200 ms ago counts
        // as at most 200 ms silent, whatever lastReceiveTime holds. The reset raises no event, so
        // the loss is reported by hand.
        enet_peer_reset(peer);
        lost("Lost the connection to the room server at " + target);
      }
      // Packets queued during this pass leave now and not at the next service call.
      enet_host_flush(host);
    }

    // Say goodbye so the room hears it now rather than at the time-out.
    if (peer != nullptr && peerConnected) {
      // This only queues the goodbye; the loop below has to service the host for it to go out and
      // be answered.
      enet_peer_disconnect(peer, wire::kLeavingDisconnect);
      ENetEvent event;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      // The destructor joins this thread, so the wait is bounded: it ends with the server's
      // answer, a transport error or after about 300 ms. Packets that still arrive are released
      // unread.
      while (std::chrono::steady_clock::now() < end && enet_host_service(host, &event, 10) >= 0) {
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      }
    }
    enet_host_destroy(host);
  }

  // ---- main thread ----------------------------------------------------------

  void drain() {
    // The batch is taken out under the lock and applied without it, because callbacks may queue
    // commands, which needs the same mutex.
    std::deque<Inbound> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(inbound);
    }
    for (Inbound& in : batch) {
      // Tested for each event, since a callback run by the one before may have destroyed the
      // client.
      if (!alive) return;
      // Tested for each event as well: a level load within the batch starts a hold, and the events
      // behind it must wait for the new scene.
      if (holding) {
        held.push_back(std::move(in));
      } else {
        apply(in);
      }
    }
  }

  void sceneStarted(const SceneLoadedArgs& args) {
    // The start of a load requested earlier has a lower count and must not release events meant
    // for the later scene.
    if (!holding || args.loadCount < releaseAtLoad) return;
    holding = false;
    // An applied event can start another load. With a level load and then a remote call held, the
    // first sets holding again and the loop stops, so the call waits for the second scene and the
    // order is kept.
    while (!held.empty() && !holding && alive) {
      Inbound in = std::move(held.front());
      held.pop_front();
      apply(in);
    }
  }

  // Holds what arrives from now until the scene asked for has started.
  void holdForLoad() {
    holding = true;
    // With a count of 4 now, a scene start that reports 5 or more releases the events.
    releaseAtLoad = SceneManager::loadCount() + 1;
  }

  // Takes the actor numbers as arguments because the Joined handler builds its list before the new
  // masterActor and localActor are stored.
  static PlayerInfo info(const wire::Player& p, int master, int local) {
    PlayerInfo out;
    out.actorNumber = p.actor_number();
    out.nickName = p.nick_name();
    out.isMasterClient = p.actor_number() == master;
    out.isLocal = p.actor_number() == local;
    return out;
  }

  // Must follow every change to the player list or to masterActor: the flags and playerCount are
  // derived copies, and loadLevel() relies on the count.
  void refreshFlags() {
    if (!room) return;
    for (PlayerInfo& p : room->players) {
      p.isMasterClient = p.actorNumber == masterActor;
      p.isLocal = p.actorNumber == localActor;
    }
    room->playerCount = static_cast<int>(room->players.size());
  }

  // Clears the room, the seat and any pending move, but leaves phase, generation and
  // disconnectCause to the caller. Values needed for a message, such as seatSeconds, must be read
  // before this call.
  void resetRoom() {
    room.reset();
    seatToken.clear();
    seatSeconds = 0;
    levelLoadedInRoom = false;
    rejoinRoomName.clear();
    localActor = masterActor = 0;
    moveTicket.clear();
    moveRequest = wire::REQUEST_NONE;
    forgetMovedRejoin();
  }

  void forgetMovedRejoin() {
    movedRejoinName.clear();
    movedRejoinToken.clear();
  }

  void connectTo(const std::string& host, std::uint16_t port, std::uint32_t handshakeLimitMs = 0) {
    // From here on, events of the previous connection are out of date, even before the worker has
    // seen the command. The phase is the caller's to set.
    ++generation;
    currentHost = host;
    currentPort = port;
    Command c(Command::Kind::Connect);
    c.generation = generation;
    c.bytes = host;
    c.port = port;
    c.handshakeLimitMs = handshakeLimitMs;
    push(std::move(c));
  }

  // The link dropped (or a try to come back failed). Mid-match, with a seat
  // the server keeps, the client connects again and asks for the seat until
  // its time is over; the scripts keep their room meanwhile. True while it
  // tries.
  bool comeBack(const std::string& cause) {
    const auto now = std::chrono::steady_clock::now();
    // Only the first drop sets the deadline and tells the scripts. Failed attempts come back here
    // in phase Rejoining and go straight to the time check.
    if (phase == ClientPhase::InRoom) {
      // A server that said why it disconnected us (a limit, the seat taken
      // by a newer connection) is not asked again.
      if (seatToken.empty() || seatSeconds <= 0 || !room || !levelLoadedInRoom || !disconnectCause.empty()) {
        return false;
      }
      phase = ClientPhase::Rejoining;
      rejoinRoomName = room->name;
      rejoinUntil = now + std::chrono::seconds(seatSeconds);
      rejoinCause = cause;
      log::info("room client: {}; coming back to room \"{}\" for up to {} s", cause, rejoinRoomName, seatSeconds);
      Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnConnectionInterrupted(cause); });
    } else if (phase != ClientPhase::Rejoining) {
      return false;
    }
    // With a seat kept for 30 s, an attempt that fails after 29 s is followed by another, while
    // one that fails after 30 s gives up and apply() reports the disconnect.
    if (now >= rejoinUntil) return false;
    connectTo(currentHost, currentPort, kRejoinAttemptMs);
    return true;
  }

  // Back in the seat: the room's state as the server sends it, the kept
  // match for the scripts.
  static KeptMatch keptMatch(const wire::MatchRecord& r) {
    KeptMatch m;
    m.values.assign(r.values().begin(), r.values().end());
    // Anything other than 2, an unset 0 included, reads as side 1, so scripts get only 1 or 2.
    m.sideToMove = r.side_to_move() == 2 ? 2 : 1;
    m.firstSide = r.first_side() == 2 ? 2 : 1;
    // Bounded by the array and by what was sent: with one entry in the record, the second element
    // keeps its default.
    for (int i = 0; i < 2 && i < r.characters_size(); ++i) m.characters[i] = r.characters(i);
    for (int i = 0; i < 2 && i < r.names_size(); ++i) m.names[i] = r.names(i);
    m.handingOver = r.handing_over();
    m.reports = r.reports();
    m.reportedByYou = r.reported_by_you();
    m.buildIndex = r.build_index();
    return m;
  }

  // Our seat is on another loop or server: go there and show the ticket.
  void follow(const wire::Moved& m) {
    std::string host, error;
    std::uint16_t port = 0;
    // A move is accepted only as the answer to a request made in Connected. The phase is tested
    // first, so error stays empty when the phase was the reason, and the log below relies on that.
    if (phase != ClientPhase::Connected || !parseServerAddress(m.address(), host, port, error)) {
      log::warn("room client: a move to \"{}\" not followed: {}", m.address(),
                error.empty() ? "not waiting for a room" : error);
      return;
    }
    log::info("room client: room \"{}\" is served at {}; moving there", m.name(), m.address());
    // On the welcome at the new address the client sends movedRejoinToken, so the move must name
    // the very room the scripts asked to return to. The check comes before any state changes.
    if (m.request() == wire::REQUEST_REJOIN && (m.name() != movedRejoinName || movedRejoinToken.empty())) {
      log::warn("room client: a move to come back to room \"{}\" that was not asked for; not followed", m.name());
      return;
    }
    moveTicket = m.ticket();
    moveRequest = m.request();
    phase = ClientPhase::Moving;
    // The worker closes the old link when it takes this command. That link's end carries the
    // earlier generation, so the scripts hear nothing of it.
    connectTo(host, port);
  }

  // Maps a refusal to the callback of the request it answers; other kinds of request raise none.
  void raiseRefused(wire::Request request, int code, const std::string& message) {
    switch (request) {
      case wire::REQUEST_JOIN_RANDOM:
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnJoinRandomFailed(code, message); });
        break;
      case wire::REQUEST_CREATE_ROOM:
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnCreateRoomFailed(code, message); });
        break;
      case wire::REQUEST_JOIN_ROOM:
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnJoinRoomFailed(code, message); });
        break;
      default: break;
    }
  }

  void apply(Inbound& in) {
    if (in.kind == Inbound::Kind::Disconnected) {
      if (in.generation <= reportedDisconnect) return;
      // Recorded before the generation is compared, so the end of a replaced connection counts as
      // handled too.
      reportedDisconnect = in.generation;
      if (in.generation != generation) {
        // A connection we closed ourselves and have since replaced: its end
        // is no news to the scripts, who are waiting for the new one.
        log::debug("room client: an earlier connection closed: {}", in.cause);
        return;
      }
      if (comeBack(in.cause)) return;
      std::string cause = disconnectCause.empty() ? in.cause : disconnectCause;
      if (phase == ClientPhase::Rejoining) {
        // Built before resetRoom(), which sets seatSeconds to 0. The scripts get the first drop's
        // cause, not that of the last failed attempt.
        cause = rejoinCause + " (no way back to the match within " + std::to_string(seatSeconds) + " s)";
      }
      // The state is brought up to date before the callbacks, so a script can connect again from
      // within OnDisconnected.
      phase = ClientPhase::Disconnected;
      resetRoom();
      disconnectCause.clear();
      log::info("room client: disconnected (connection {}): {}", in.generation, cause);
      Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnDisconnected(cause); });
      return;
    }
    // After disconnect() the generation is unchanged, so messages still queued would match it; the
    // phase test discards them.
    if (in.generation != generation || phase == ClientPhase::Disconnected) return;
    wire::ServerMessage& m = in.message;
    switch (m.body_case()) {
      case wire::ServerMessage::kWelcome: {
        region = m.welcome().region();
        playersOnline = m.welcome().players_online();
        // The phase stays Rejoining until the server answers with Joined or Refused, and
        // OnConnectedToMaster is not raised, since to the scripts the connection never ended.
        if (phase == ClientPhase::Rejoining) {
          sendPlayer();
          wire::ClientMessage rejoin;
          rejoin.mutable_rejoin()->set_name(rejoinRoomName);
          rejoin.mutable_rejoin()->set_seat_token(seatToken);
          send(rejoin);
          log::info("room client: connected again; asking for the seat in room \"{}\"", rejoinRoomName);
          break;
        }
        if (phase == ClientPhase::Moving && moveRequest == wire::REQUEST_REJOIN) {
          // Sent on to the loop that holds the room: the seat's token is
          // what that loop checks.
          sendPlayer();
          wire::ClientMessage rejoin;
          rejoin.mutable_rejoin()->set_name(movedRejoinName);
          rejoin.mutable_rejoin()->set_seat_token(movedRejoinToken);
          send(rejoin);
          break;
        }
        if (phase == ClientPhase::Moving) {
          sendPlayer();
          wire::ClientMessage redeem;
          redeem.mutable_redeem()->set_ticket(moveTicket);
          redeem.mutable_redeem()->set_request(moveRequest);
          send(redeem);
          break;
        }
        // Has to come before sendPlayer(), which sends nothing while the phase is still
        // Connecting.
        phase = ClientPhase::Connected;
        sendPlayer();
        log::info("room client: connected to the room server (region \"{}\")", region);
        Network::forEachCallbackTarget([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
        break;
      }
      case wire::ServerMessage::kRefused: {
        const auto& r = m.refused();
        log::info("room client: request refused ({}): {}", r.code(), r.message());
        if (phase == ClientPhase::Rejoining && r.request() == wire::REQUEST_REJOIN) {
          // The seat is gone: what the scripts hear is the lost connection.
          const std::string cause = rejoinCause + " (" + r.message() + ")";
          Command c(Command::Kind::Disconnect);
          c.generation = generation;
          push(std::move(c));
          // Raised only after the command was stamped: the worker still recognises its peer by the
          // old number, while its report then counts as an earlier connection. Otherwise
          // OnDisconnected would come a second time.
          ++generation;
          phase = ClientPhase::Disconnected;
          resetRoom();
          Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnDisconnected(cause); });
          break;
        }
        if (r.request() == wire::REQUEST_REJOIN) {
          // The move itself succeeded and the link to the new server is up, so the client is free
          // to make another request.
          if (phase == ClientPhase::Moving) phase = ClientPhase::Connected;
          forgetMovedRejoin();
          Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnRejoinRoomFailed(r.code(), r.message()); });
          break;
        }
        if (phase == ClientPhase::Moving) {
          phase = ClientPhase::Connected;
          moveTicket.clear();
        }
        raiseRefused(r.request(), r.code(), r.message());
        break;
      }
      case wire::ServerMessage::kMoved: follow(m.moved()); break;
      case wire::ServerMessage::kJoined: {
        const auto& j = m.joined();
        RoomInfo r;
        r.name = j.name();
        r.maxPlayers = j.max_players();
        r.isOpen = j.is_open();
        r.isVisible = j.is_visible();
        for (const auto& p : j.players()) r.players.push_back(info(p, j.master_actor(), j.local_actor()));
        r.playerCount = static_cast<int>(r.players.size());
        room = std::move(r);
        localActor = j.local_actor();
        masterActor = j.master_actor();
        phase = ClientPhase::InRoom;
        moveTicket.clear();
        forgetMovedRejoin();
        seatToken = j.seat_token();
        seatSeconds = j.seat_seconds();
        // Starts anew even on a return: until a level is loaded again, a further drop ends in
        // OnDisconnected and not in another attempt.
        levelLoadedInRoom = false;
        if (j.rejoined()) {
          rejoinRoomName.clear();
          log::info("room client: back in room \"{}\" after {} die values", j.name(), j.record().values_size());
          const KeptMatch match = keptMatch(j.record());
          Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnRejoinedRoom(match); });
          break;
        }
        if (j.created()) Network::forEachCallbackTarget([](RoomCallbacks& t) { t.OnCreatedRoom(); });
        // A script may have left the room during OnCreatedRoom, and then there is no room to
        // announce.
        if (room) Network::forEachCallbackTarget([](RoomCallbacks& t) { t.OnJoinedRoom(); });
        break;
      }
      case wire::ServerMessage::kPlayerEntered: {
        // InRoom implies that room holds a value, because whatever clears the room also changes
        // the phase. The handlers below use room without a test on that ground.
        if (phase != ClientPhase::InRoom) break;
        // A copy of its own, so the callbacks' argument stays valid even if one of them leaves the
        // room and the list is destroyed.
        PlayerInfo p = info(m.player_entered().player(), masterActor, localActor);
        room->players.push_back(p);
        refreshFlags();
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnPlayerEnteredRoom(p); });
        break;
      }
      case wire::ServerMessage::kPlayerLeft: {
        if (phase != ClientPhase::InRoom) break;
        const auto& l = m.player_left();
        // Built with the master known so far, so OnPlayerLeftRoom can still show that the one who
        // left was the master. The new master is stored afterwards.
        PlayerInfo p = info(l.player(), masterActor, localActor);
        std::erase_if(room->players, [&](const PlayerInfo& x) { return x.actorNumber == p.actorNumber; });
        const bool switched = l.master_actor() != masterActor;
        masterActor = l.master_actor();
        refreshFlags();
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(p); });
        if (switched && room) {
          for (const PlayerInfo& np : room->players) {
            if (np.actorNumber != masterActor) continue;
            PlayerInfo copy = np;
            Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnMasterClientSwitched(copy); });
          }
        }
        break;
      }
      case wire::ServerMessage::kPlayerAway: {
        // An absent player stays in the list and in playerCount; only the callbacks tell the
        // scripts of the absence and the return.
        if (phase != ClientPhase::InRoom) break;
        PlayerInfo p = info(m.player_away().player(), masterActor, localActor);
        const int msLeft = m.player_away().ms_left();
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnPlayerAway(p, msLeft); });
        break;
      }
      case wire::ServerMessage::kPlayerBack: {
        if (phase != ClientPhase::InRoom) break;
        PlayerInfo p = info(m.player_back().player(), masterActor, localActor);
        Network::forEachCallbackTarget([&](RoomCallbacks& t) { t.OnPlayerBack(p); });
        break;
      }
      case wire::ServerMessage::kLeftRoom:
        // The room itself was already cleared by leaveRoom(); this answer only makes the client
        // ready for new requests.
        if (phase != ClientPhase::Leaving) break;
        phase = ClientPhase::Connected;
        Network::forEachCallbackTarget([](RoomCallbacks& t) { t.OnLeftRoom(); });
        break;
      case wire::ServerMessage::kLevelLoad: {
        if (phase != ClientPhase::InRoom) break;
        const int index = m.level_load().build_index();
        // Without synchronisation no scene loads here, so nothing is held and levelLoadedInRoom
        // stays as it was.
        if (!sync) {
          log::info("room client: the master loaded level {}; not followed (scene synchronisation is off)", index);
          break;
        }
        levelLoadedInRoom = true;
        if (SceneManager::loadScene(index)) {
          // Remote calls that follow may be meant for objects of the new scene, so they wait until
          // it has started.
          holdForLoad();
        } else {
          log::warn("room client: the master's level {} does not exist here", index);
        }
        break;
      }
      case wire::ServerMessage::kRpcCall: {
        if (phase != ClientPhase::InRoom) break;
        const auto& c = m.rpc_call();
        Values args;
        args.reserve(static_cast<std::size_t>(c.args_size()));
        // One argument without a value drops the whole call, so a method is not run with a filler
        // in its place.
        bool ok = true;
        for (const auto& a : c.args()) args.push_back(toValue(a, ok));
        if (!ok) {
          log::warn("room client: remote call \"{}\" dropped: an argument without a value", c.method());
          break;
        }
        if (NetworkView* view = NetworkView::find(c.view_id())) {
          view->deliver(c.method(), args, c.sender_actor());
        } else {
          log::warn("room client: remote call \"{}\" dropped: no object with view {} here", c.method(), c.view_id());
        }
        break;
      }
      case wire::ServerMessage::kCount: playersOnline = m.count().players_online(); break;
      case wire::ServerMessage::kNotice: {
        const auto& n = m.notice();
        log::warn("room client: the server says ({}): {}", n.code(), n.message());
        // Kept for the end of the connection, which arrives as a separate event.
        if (n.disconnecting()) disconnectCause = n.message();
        break;
      }
      case wire::ServerMessage::BODY_NOT_SET: break;
      // The records' answers go to their own connection (net/RecordsLink).
      default: break;
    }
  }

  // Does nothing before the connection is up; the values are stored and go out with the welcome.
  void sendPlayer() {
    if (!connected()) return;
    wire::ClientMessage m;
    m.mutable_set_player()->set_nick_name(nickName);
    m.mutable_set_player()->set_game_version(version);
    send(m);
  }

  // New room requests are allowed in Connected alone, so one cannot overlap a room, a leave, a
  // move or a return. The text in what completes the warning "cannot ...".
  bool ready(const char* what) const {
    switch (phase) {
      case ClientPhase::Connected: return true;
      case ClientPhase::Disconnected:
      case ClientPhase::Connecting:
        log::warn("room client: cannot {}: not connected to the room server", what);
        return false;
      case ClientPhase::InRoom: log::warn("room client: cannot {}: already in a room", what); return false;
      case ClientPhase::Leaving: log::warn("room client: cannot {}: still leaving the last room", what); return false;
      case ClientPhase::Moving: log::warn("room client: cannot {}: still joining a room", what); return false;
      case ClientPhase::Rejoining: log::warn("room client: cannot {}: coming back to a match", what); return false;
    }
    return false;
  }

  // Compares the host as text, without a lookup, so another name for this machine does not count
  // as local.
  bool isDefaultLocal() const {
    return (config.host == "127.0.0.1" || config.host == "localhost") && config.port == config.localDefaultPort;
  }

  void startEmbeddedIfFree() {
    if (!config.embedWhenAbsent || !isDefaultLocal() || (embedded && embedded->running())) return;
    auto e = std::make_unique<server::EmbeddedRoomServer>();
    // Binding fails when a server (another copy of the game, or
    // snakes3d-server) already holds the port; then we join that one.
    server::ServerSettings settings;
    settings.region = "local";
    // The attempt to bind is itself the test for a running server. The new server is stored only
    // if it started; otherwise it is destroyed on return.
    if (e->start(config.port, "127.0.0.1", settings)) {
      log::info("room client: no room server at {}:{}; serving rooms from this process", config.host, config.port);
      embedded = std::move(e);
    } else {
      log::info("room client: a room server already holds {}:{}; joining it", config.host, config.port);
    }
  }
};

RoomClient::RoomClient(RoomClientConfig config) : state_(std::make_shared<State>(std::move(config))) {
  state_->owner = this;
  if (!wire::initTransport()) log::error("room client: the transport library did not start");
  // The worker gets a plain pointer, which stays valid because the destructor joins the thread
  // before releasing state_.
  state_->worker = std::thread([s = state_.get()] { s->run(); });
  std::weak_ptr<State> weak = state_;
  // The state's address serves as the key by which the destructor removes this subscription.
  SceneManager::sceneStarted.subscribe(state_.get(), [weak](const void*, const SceneLoadedArgs& args) {
    if (auto s = weak.lock()) s->sceneStarted(args);
  });
}

// The order matters: scene events stop first, then queued drains are disabled through alive, then
// the worker is joined. The embedded server goes last, so that it is still there to receive the
// worker's goodbye.
RoomClient::~RoomClient() {
  SceneManager::sceneStarted.unsubscribe(state_.get());
  if (&Network::service() == this) Network::setService(nullptr);
  state_->alive = false;
  state_->stop = true;
  if (state_->worker.joinable()) state_->worker.join();
  state_->embedded.reset();
}

bool RoomClient::servingRooms() const { return state_->embedded && state_->embedded->running(); }
const RoomClientConfig& RoomClient::config() const { return state_->config; }

bool RoomClient::isConnected() const { return state_->connected(); }
bool RoomClient::isConnectedAndReady() const {
  return state_->connected() && state_->phase != ClientPhase::Leaving;
}

// True means an attempt is under way or a connection exists, not that the server was reached; that
// comes as OnConnectedToMaster or OnDisconnected. The embedded server is tried first so that it
// can already accept the connection.
bool RoomClient::connectUsingSettings() {
  State& s = *state_;
  if (s.phase != ClientPhase::Disconnected) return true;
  s.startEmbeddedIfFree();
  s.phase = ClientPhase::Connecting;
  s.disconnectCause.clear();
  s.connectTo(s.config.host, s.config.port);
  return true;
}

// Takes effect for callers at once, while the worker closes the link later. The generation is left
// alone, so the worker's report still raises OnDisconnected, unless a new connection is started
// before it arrives.
void RoomClient::disconnect() {
  State& s = *state_;
  if (s.phase == ClientPhase::Disconnected) return;
  Command c(Command::Kind::Disconnect);
  c.generation = s.generation;
  s.push(std::move(c));
  s.phase = ClientPhase::Disconnected;
  s.resetRoom();
}

std::string RoomClient::cloudRegion() const { return state_->region; }
void RoomClient::setAutomaticallySyncScene(bool value) { state_->sync = value; }
bool RoomClient::automaticallySyncScene() const { return state_->sync; }

void RoomClient::setNickName(const std::string& nickName) {
  state_->nickName = nickName;
  state_->sendPlayer();
}
std::string RoomClient::nickName() const { return state_->nickName; }

void RoomClient::setGameVersion(const std::string& version) {
  state_->version = version;
  state_->sendPlayer();
}
std::string RoomClient::gameVersion() const { return state_->version; }

int RoomClient::countOfPlayers() const {
  State& s = *state_;
  const auto now = std::chrono::steady_clock::now();
  // Returns the last known number without waiting and asks for a fresh one at most once a second,
  // so it can be polled every frame. The answer updates playersOnline in apply().
  if (s.connected() && now - s.lastCountAsk >= std::chrono::seconds(1)) {
    s.lastCountAsk = now;
    wire::ClientMessage m;
    // Calling the mutable accessor is what selects this request; it needs no fields set.
    m.mutable_get_count();
    s.send(m);
  }
  return s.playersOnline;
}

// As with the other room requests, true only means the request was queued; the outcome arrives
// through a callback.
bool RoomClient::joinRandomRoom() {
  if (!state_->ready("join a random room")) return false;
  wire::ClientMessage m;
  m.mutable_join_random();
  state_->send(m);
  return true;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  if (!state_->ready("create a room")) return false;
  wire::ClientMessage m;
  auto* c = m.mutable_create_room();
  c->set_name(name);
  c->set_is_open(options.isOpen);
  c->set_is_visible(options.isVisible);
  c->set_max_players(options.maxPlayers);
  state_->send(m);
  return true;
}

bool RoomClient::joinRoom(const std::string& name) {
  if (!state_->ready("join a room")) return false;
  wire::ClientMessage m;
  m.mutable_join_room()->set_name(name);
  state_->send(m);
  return true;
}

// The room is gone for the scripts at once, but the phase stays Leaving until the server confirms.
// Room messages still on their way are ignored meanwhile, and no new request is accepted.
bool RoomClient::leaveRoom(bool becomeInactive) {
  State& s = *state_;
  if (s.phase != ClientPhase::InRoom) return false;
  wire::ClientMessage m;
  m.mutable_leave_room()->set_become_inactive(becomeInactive);
  s.send(m);
  s.resetRoom();
  s.phase = ClientPhase::Leaving;
  return true;
}

// Goes by the stored room and not by the phase, so it stays true while the client tries to come
// back after a drop.
bool RoomClient::inRoom() const { return state_->room.has_value(); }
RoomInfo RoomClient::currentRoom() const { return state_->room.value_or(RoomInfo{}); }

std::vector<PlayerInfo> RoomClient::playerListOthers() const {
  std::vector<PlayerInfo> out;
  if (!state_->room) return out;
  for (const PlayerInfo& p : state_->room->players) {
    if (!p.isLocal) out.push_back(p);
  }
  return out;
}

// The room test is needed: outside a room both actor numbers are 0 and would compare equal.
bool RoomClient::isMasterClient() const { return state_->room && state_->localActor == state_->masterActor; }

// An unknown index changes nothing. Otherwise events are held on every client, but only a
// synchronising master passes the load on to the others.
void RoomClient::loadLevel(int buildIndex) {
  State& s = *state_;
  if (!SceneManager::loadScene(buildIndex)) return;
  s.holdForLoad();
  if (s.sync && isMasterClient()) {
    // A master alone in the room gets false here, so a drop is then not followed by an attempt to
    // return.
    s.levelLoadedInRoom = s.room && s.room->playerCount >= 2;
    wire::ClientMessage m;
    m.mutable_load_level()->set_build_index(buildIndex);
    s.send(m);
  }
}

// Empty outside InRoom, and so also during a return, although the state still holds the token
// then.
std::string RoomClient::seatToken() const {
  return state_->phase == ClientPhase::InRoom ? state_->seatToken : std::string();
}
int RoomClient::seatSeconds() const { return state_->phase == ClientPhase::InRoom ? state_->seatSeconds : 0; }
// Names the server last dialled. It is empty before the first connection and is kept after a
// disconnect.
std::string RoomClient::roomServerAddress() const {
  if (state_->currentHost.empty()) return {};
  return state_->currentHost + ":" + std::to_string(state_->currentPort);
}

// Name and token are stored because the server may answer with a move: follow() checks the name,
// and the next welcome sends both. A join, a refusal or a room reset clears them.
bool RoomClient::rejoinRoom(const std::string& roomName, const std::string& seatToken) {
  if (!state_->ready("come back to a match")) return false;
  wire::ClientMessage m;
  m.mutable_rejoin()->set_name(roomName);
  m.mutable_rejoin()->set_seat_token(seatToken);
  state_->movedRejoinName = roomName;
  state_->movedRejoinToken = seatToken;
  state_->send(m);
  return true;
}

// Calls made while the client is coming back are dropped too, even though inRoom() is true then;
// they are not queued for later.
void RoomClient::rpc(int viewId, const std::string& method, RpcTarget target, const Values& arguments) {
  State& s = *state_;
  if (s.phase != ClientPhase::InRoom) {
    log::warn("room client: remote call \"{}\" dropped: not in a room", method);
    return;
  }
  wire::ClientMessage m;
  auto* r = m.mutable_rpc();
  r->set_view_id(viewId);
  r->set_method(method);
  r->set_target(target == RpcTarget::All ? wire::TARGET_ALL : wire::TARGET_OTHERS);
  for (const Value& v : arguments) toArg(v, *r->add_args());
  s.send(m);
}

}  // namespace s3d::net
