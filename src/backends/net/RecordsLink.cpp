/*
 * Keeps one connection to a room server on a thread of its own, which does all the transport work:
 * it connects when a request is waiting, signs in, sends, matches answers by request id and ends
 * what took too long. Other threads only put requests in a queue under the mutex. A request moves
 * from that queue to the in-flight map and leaves through its handler, with an answer or a reason.
 * call() and signIn() are blocking forms built on the same queue.
 */
#include "backends/net/RecordsLink.h"

#include "engine/records/JsonValue.h"
#include "platform/log/Log.h"
#include "server/records/RecordCodes.h"
#include "server/src/ServerSettings.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace s3d::net {
namespace {

using Clock = std::chrono::steady_clock;


// A new kind of request needs a case here and its answer one in answerId(); without them the
// answer cannot be matched and the request runs into its deadline.
void setRequestId(wire::ClientMessage& m, std::uint32_t id) {
  switch (m.body_case()) {
    case wire::ClientMessage::kSignIn: m.mutable_sign_in()->set_request_id(id); break;
    case wire::ClientMessage::kWriteRecord: m.mutable_write_record()->set_request_id(id); break;
    case wire::ClientMessage::kReadRecord: m.mutable_read_record()->set_request_id(id); break;
    case wire::ClientMessage::kReportScore: m.mutable_report_score()->set_request_id(id); break;
    case wire::ClientMessage::kGetScores: m.mutable_get_scores()->set_request_id(id); break;
    default: break;
  }
}

// Gives 0 for messages that answer no request; real ids start at 1, because the counter is raised
// before use.
std::uint32_t answerId(const wire::ServerMessage& m) {
  switch (m.body_case()) {
    case wire::ServerMessage::kRecordRefused: return m.record_refused().request_id();
    case wire::ServerMessage::kSignedIn: return m.signed_in().request_id();
    case wire::ServerMessage::kRecordWritten: return m.record_written().request_id();
    case wire::ServerMessage::kRecordValue: return m.record_value().request_id();
    case wire::ServerMessage::kScoreReported: return m.score_reported().request_id();
    case wire::ServerMessage::kScores: return m.scores().request_id();
    default: return 0;
  }
}

}  // namespace

struct RecordsLink::State {
  explicit State(RecordsLinkConfig c) : config(std::move(c)) {
    // Filled in before the address is built, so port 0 and the default port written out share one
    // entry in the token file.
    if (config.port == 0) config.port = server::kDefaultPort;
    address = config.host + ":" + std::to_string(config.port);
  }

  RecordsLinkConfig config;
  std::string address;

  struct Request {
    wire::ClientMessage message;
    Done done;
    // Set when the request is made, so connecting and signing in use up the same time.
    Clock::time_point deadline;
  };

  // Guards queued, playerId and broken. Handlers are called without it, since they may call
  // request(), which locks it again.
  std::mutex mutex;
  std::deque<Request> queued;  // not sent yet
  std::string playerId;
  std::string broken;  // why the link cannot work at all; requests then fail at once
  std::atomic<bool> stop{false};
  std::thread worker;

  // ---- the token file (worker) ---------------------------------------------

  nlohmann::json readTokens() const {
    // Every failure here gives an empty object, so callers can search it or add to it without a
    // check of their own.
    if (config.tokenFile.empty()) return nlohmann::json::object();
    std::ifstream in(config.tokenFile);
    if (!in) return nlohmann::json::object();
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    nlohmann::json tokens = records::parseJson(text.str(), &why);
    if (!tokens.is_object()) {
      log::warn("records: the sign-in file {} is unreadable ({}); signing in anew", config.tokenFile.string(), why);
      return nlohmann::json::object();
    }
    return tokens;
  }

  std::string storedToken() const {
    const nlohmann::json tokens = readTokens();
    auto it = tokens.find(address);
    // An entry that is not a string counts as no token, and the sign-in then goes out with an
    // empty one.
    return it != tokens.end() && it->is_string() ? it->get<std::string>() : std::string();
  }

  // Replaced whole through a new file made for this user alone.
  void storeToken(const std::string& token) {
    if (config.tokenFile.empty()) return;
    // The whole file is read again so that the tokens of other servers are kept; an empty token
    // removes this server's entry.
    nlohmann::json tokens = readTokens();
    if (token.empty()) {
      tokens.erase(address);
    } else {
      tokens[address] = token;
    }
    const std::string text = tokens.dump();
    const std::filesystem::path next = config.tokenFile.string() + ".new";
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A short write counts as a failure. The data is synced before the rename, so the new name
    // does not come to stand for contents that have not reached the disk.
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    // The rename puts the new file in place in one step; until then the old one stays whole.
    if (ok) std::filesystem::rename(next, config.tokenFile, ec);
    if (!ok || ec) {
      std::filesystem::remove(next, ec);
      log::warn("records: the sign-in cannot be kept in {}; the next run signs in as a new player",
                config.tokenFile.string());
    }
  }

  // ---- the connection (worker) -------------------------------------------

  void run() {
    // No address means a client-only host; it has room for one peer with one channel and no
    // bandwidth limits.
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (host == nullptr) {
      log::error("records: the transport could not open a socket");
      {
        std::lock_guard lock(mutex);
        // Set before failAll(): request() checks it and queues under the same mutex, so a request
        // is either already queued and dropped below or refused at once.
        broken = "the transport could not open a socket";
      }
      failAll("the transport could not open a socket");
      return;
    }
    // From here on the state is local to this thread and needs no lock.
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool signedIn = false;
    bool retriedAnew = false;  // a refused token: one sign-in as a new player
    std::uint32_t nextId = 0;
    std::uint32_t signInId = 0;
    std::map<std::uint32_t, Request> inFlight;
    auto lastUse = Clock::now();

    // Ends the requests in flight first, then the queued ones, so a request made by an in-flight
    // handler during this is failed as well.
    auto fail = [&](const std::string& why) {
      for (auto& [id, r] : inFlight) {
        if (r.done) r.done(nullptr, why);
      }
      inFlight.clear();
      failAll(why);
    };
    auto send = [&](Request r) {
      // A request with no body only waits for the sign-in (signIn()).
      if (r.message.body_case() == wire::ClientMessage::BODY_NOT_SET) {
        // No answer together with an empty reason means success here; RecordsLink::signIn() relies
        // on it.
        if (r.done) r.done(nullptr, {});
        return;
      }
      // Replaces whatever id the caller may have set.
      const std::uint32_t id = ++nextId;
      setRequestId(r.message, id);
      wire::sendReliable(peer, r.message.SerializeAsString());
      inFlight.emplace(id, std::move(r));
    };
    // The sign-in stays out of the in-flight map; its answer is recognised by signInId.
    auto signIn = [&](const std::string& token) {
      wire::ClientMessage m;
      m.mutable_sign_in()->set_token(token);
      m.mutable_sign_in()->set_name(config.playerName);
      signInId = ++nextId;
      m.mutable_sign_in()->set_request_id(signInId);
      wire::sendReliable(peer, m.SerializeAsString());
    };

    while (!stop.load()) {
      bool waiting = false;
      {
        std::lock_guard lock(mutex);
        waiting = !queued.empty();
      }
      // Only starts the connection: the connect event comes later, and requests stay queued until
      // the sign-in is answered.
      if (waiting && peer == nullptr) {
        ENetAddress a{};
        a.port = config.port;
        if (enet_address_set_host(&a, config.host.c_str()) != 0) {
          fail("unknown room server host \"" + config.host + "\"");
        } else if ((peer = enet_host_connect(host, &a, 1, 0)) == nullptr) {
          fail("no connection could be started to " + address);
        } else {
          wire::setPeerTimeouts(peer, 500, 4000, 5500);
          connected = signedIn = retriedAnew = false;
        }
      }
      // Waiting or unanswered requests keep the idle clock at zero, so idle time runs from the
      // last moment there was work.
      if (waiting || !inFlight.empty()) lastUse = Clock::now();
      // An idle connection is closed: the server counts it as a player
      // online, and the next request opens one again.
      if (peer != nullptr && !waiting && inFlight.empty() &&
          Clock::now() - lastUse > std::chrono::duration<double>(config.idleSeconds)) {
        // This call raises no disconnect event on our side, so the state is reset by hand.
        enet_peer_disconnect_now(peer, 0);
        peer = nullptr;
        connected = signedIn = false;
      }
      if (signedIn) {
        std::deque<Request> todo;
        {
          std::lock_guard lock(mutex);
          // Taken out in one swap so the lock is not held while sending; the order is kept.
          todo.swap(queued);
        }
        for (Request& r : todo) send(std::move(r));
      }

      ENetEvent event;
      // Nothing wakes this wait when a request is queued, so its length bounds the delay: up to 2
      // ms with a peer, 20 ms without. Further events are then taken without waiting.
      int result = enet_host_service(host, &event, peer != nullptr ? 2 : 20);
      while (result > 0) {
        switch (event.type) {
          case ENET_EVENT_TYPE_CONNECT:
            connected = true;
            signIn(storedToken());
            break;
          case ENET_EVENT_TYPE_RECEIVE: {
            wire::ServerMessage m;
            const bool ok = wire::decode(event.packet->data, event.packet->dataLength, m);
            // The receiver owns the packet; it is freed once decoded, before any early exit.
            enet_packet_destroy(event.packet);
            if (!ok) {
              log::warn("records: a malformed answer from {} dropped", address);
              break;
            }
            const std::uint32_t id = answerId(m);
            if (id == 0) break;  // not a records answer (welcome, counts)
            if (id == signInId) {
              if (m.has_signed_in()) {
                signedIn = true;
                // An answer without a token leaves the stored one in place.
                if (!m.signed_in().token().empty()) storeToken(m.signed_in().token());
                // Held to the end of this branch, because other threads read the id through
                // playerId().
                std::lock_guard lock(mutex);
                if (playerId != m.signed_in().player_id()) {
                  log::info("records: signed in to {} as player {}", address, m.signed_in().player_id());
                }
                playerId = m.signed_in().player_id();
              } else if (m.has_record_refused() && m.record_refused().code() == server::kSignInRefused &&
                         !retriedAnew) {
                // The server no longer knows this device (a new database):
                // it starts again as a new player.
                log::warn("records: {} refused this device's sign-in ({}); signing in as a new player", address,
                          m.record_refused().message());
                // Allows one retry per connection: a second refusal takes the failure branch
                // below. Queued requests go on waiting meanwhile.
                retriedAnew = true;
                storeToken("");
                signIn("");
              } else {
                const std::string why = m.has_record_refused() ? m.record_refused().message() : "no sign-in";
                log::warn("records: the sign-in to {} failed: {}", address, why);
                // The next request connects and tries again.
                enet_peer_disconnect_now(peer, 0);
                peer = nullptr;
                connected = false;
                fail("the sign-in failed: " + why);
              }
              break;
            }
            auto it = inFlight.find(id);
            // The request has already timed out or failed, so a late answer is ignored.
            if (it == inFlight.end()) break;
            Request r = std::move(it->second);
            // Removed before the handler runs, so it cannot be ended twice.
            inFlight.erase(it);
            // The answer lives only as long as this call; a handler that needs it later must copy
            // it.
            if (r.done) r.done(&m, {});
            break;
          }
          case ENET_EVENT_TYPE_DISCONNECT:
            // Events of a peer already given up are ignored.
            if (event.peer == peer) {
              peer = nullptr;
              // Must be worked out before the flags are reset: it tells a lost connection from one
              // that was never made.
              const std::string why = connected ? "the connection to the room server at " + address + " was lost"
                                                : "the room server at " + address + " does not answer";
              log::warn("records: {}", why);
              connected = signedIn = false;
              fail(why);
            }
            break;
          case ENET_EVENT_TYPE_NONE: break;
        }
        result = enet_host_service(host, &event, 0);
      }
      // Time-outs.
      const auto now = Clock::now();
      // One reading of the clock serves the whole pass, and erase() gives the next entry to look
      // at.
      for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it->second.deadline > now) {
          ++it;
          continue;
        }
        if (it->second.done) it->second.done(nullptr, "the room server did not answer in time");
        it = inFlight.erase(it);
      }
      {
        std::unique_lock lock(mutex);
        for (auto it = queued.begin(); it != queued.end();) {
          if (it->deadline > now) {
            ++it;
            continue;
          }
          Request r = std::move(*it);
          it = queued.erase(it);
          lock.unlock();
          if (r.done) r.done(nullptr, "the room server did not answer in time");
          lock.lock();
        }
      }
      enet_host_flush(host);
    }
    if (peer != nullptr) {
      enet_peer_disconnect_now(peer, 0);
      enet_host_flush(host);
    }
    // Ends what is still waiting, so threads blocked in call() or signIn() wake up.
    fail("the game is closing");
    enet_host_destroy(host);
  }

  void failAll(const std::string& why) {
    std::deque<Request> dropped;
    {
      std::lock_guard lock(mutex);
      // Swapped out first so that handlers run without the lock; what they request goes into the
      // fresh queue and is not dropped here.
      dropped.swap(queued);
    }
    for (Request& r : dropped) {
      if (r.done) r.done(nullptr, why);
    }
  }
};

RecordsLink::RecordsLink(RecordsLinkConfig config) : state_(std::make_shared<State>(std::move(config))) {
  // Must come before the thread starts, which uses the transport at once.
  wire::initTransport();
  state_->worker = std::thread([s = state_] { s->run(); });
}

RecordsLink::~RecordsLink() {
  state_->stop = true;
  // Waits for the loop to see the flag and fail the rest. The link must not be destroyed from one
  // of its handlers, as the thread would then join itself.
  state_->worker.join();
}

void RecordsLink::request(wire::ClientMessage message, Done done) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(state_->config.requestSeconds));
  std::string broken;
  {
    std::lock_guard lock(state_->mutex);
    broken = state_->broken;
    if (broken.empty()) state_->queued.push_back({std::move(message), std::move(done), deadline});
  }
  // In this case the handler runs on the caller's thread, before request() returns.
  if (!broken.empty() && done) done(nullptr, broken);
}

// Must not be called from a handler: it would block the very thread that has to deliver the
// answer. The same holds for signIn().
bool RecordsLink::call(wire::ClientMessage message, wire::ServerMessage& answer, std::string& error) {
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool ok = false;
  request(std::move(message), [&](const wire::ServerMessage* a, const std::string& why) {
    // The lock is held through the notify, so the waiting caller cannot return and destroy the
    // mutex and condition variable while they are in use.
    std::lock_guard lock(m);
    if (a != nullptr && !a->has_record_refused()) {
      answer = *a;
      ok = true;
    } else {
      // A refusal is an answer, but counts as a failure here, with the server's message as the
      // reason.
      error = a != nullptr ? a->record_refused().message() : why;
    }
    finished = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished; });
  return ok;
}

std::optional<std::string> RecordsLink::signIn(std::string& error) {
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  // A message without a body is not sent; it leaves the queue once the link is signed in, which is
  // all that is waited for.
  request(wire::ClientMessage(), [&](const wire::ServerMessage*, const std::string& why) {
    std::lock_guard lock(m);
    error = why;
    finished = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished; });
  if (!error.empty()) return std::nullopt;
  // The id is stored before queued requests are let through, so it is already set here.
  return playerId();
}

std::string RecordsLink::playerId() const {
  std::lock_guard lock(state_->mutex);
  return state_->playerId;
}

std::string RecordsLink::describe() const { return "the room server at " + state_->address; }

}  // namespace s3d::net
