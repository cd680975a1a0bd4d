// The records and the leaderboard, served to signed-in players over the
// room server's connections. One RecordsService owns the store and a worker
// thread that runs every request in arrival order, so a slow database never
// stalls a room loop. Each loop talks to it through its own RecordsEndpoint,
// on the loop's thread: the loop hands over requests and connections that
// ended, and takes the answers back on its next pump.
//
// A connection signs in with the token it got on its first sign-in, or with
// none to become a new player; the token goes back once, and the database
// keeps only its SHA-256. Who may read and write where is AccessRules.h.
#pragma once

#include "server/records/RecordStore.h"
#include "server/wire/Wire.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace s3d::server {

struct RecordsLimits {
  std::size_t maxNameLength = 32;   // characters of a player's name
  std::size_t maxBoardLength = 64;  // bytes of a leaderboard's identifier
  int maxScoreRows = 100;           // rows one GetScores answers at most
  int defaultScoreRows = 10;
  // Requests waiting for the database; one more is refused at once
  // (kRecordsUnavailable), so a flood cannot grow the queue without end.
  std::size_t maxQueuedRequests = 10000;
};

class RecordsService {
 public:
  // Opens the store at the address (RecordStore.h), creating or migrating
  // its schema; nothing, with the reason, when it cannot be used.
  static std::unique_ptr<RecordsService> open(const std::string& databaseUrl, const std::filesystem::path& dataDir,
                                              std::string& error, RecordsLimits limits = {});
  // Takes a store that is open already.
  RecordsService(std::unique_ptr<RecordStore> store, RecordsLimits limits = {});
  // Finishes the requests queued, then stops the worker.
  ~RecordsService();
  RecordsService(const RecordsService&) = delete;
  RecordsService& operator=(const RecordsService&) = delete;

  std::string describe() const { return description_; }
  // Waits until every request queued so far has been answered (tests).
  void drain();

  struct Session;
  struct Outbox;
  // Queues a request of one connection (worker runs it).
  void submit(std::shared_ptr<Outbox> outbox, std::uint64_t endpoint, std::size_t slot, std::uint64_t serial,
              wire::ClientMessage message);
  void forgetEndpoint(std::uint64_t endpoint);

 private:
  void post(std::function<void()> job);
  void run();
  wire::ServerMessage answer(Session& session, const wire::ClientMessage& message);

  std::unique_ptr<RecordStore> store_;  // worker only
  RecordsLimits limits_;
  std::string description_;
  std::map<std::pair<std::uint64_t, std::size_t>, std::unique_ptr<Session>> sessions_;  // worker only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

class RecordsEndpoint {
 public:
  explicit RecordsEndpoint(RecordsService& service);
  ~RecordsEndpoint();
  RecordsEndpoint(const RecordsEndpoint&) = delete;
  RecordsEndpoint& operator=(const RecordsEndpoint&) = delete;

  // A records request from the connection in that client slot.
  void handle(std::size_t slot, const wire::ClientMessage& message);
  // The connection in that slot ended: its sign-in ends with it, and
  // answers still on their way to it are dropped.
  void forget(std::size_t slot);
  // Hands every answer that is ready to `send`, each for the connection
  // that asked; answers nothing waits for go nowhere.
  void deliver(const std::function<void(std::size_t slot, const wire::ServerMessage& reply)>& send);

 private:
  RecordsService& service_;
  std::uint64_t id_;
  std::shared_ptr<RecordsService::Outbox> outbox_;
  std::vector<std::uint64_t> serials_;  // per slot: its connection's number
};

// Whether the message is one of the records requests.
bool isRecordsRequest(const wire::ClientMessage& message);
// The refusal a server without records answers a records request with.
wire::ServerMessage noRecordsReply(const wire::ClientMessage& message);

}  // namespace s3d::server
