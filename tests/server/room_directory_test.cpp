// Loops that share one room directory, in memory or on a Redis of the
// test's own: players on different loops meet, a seat elsewhere comes with
// a one-time ticket, no room ever overfills, one create of a name wins,
// and Redis going away stops only new matchmaking.
#include "server/src/InMemoryRoomDirectory.h"
#include "server/src/RedisRoomDirectory.h"
#include "support/RedisProcess.h"
#include "support/WireClient.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using Clock = std::chrono::steady_clock;

server::ServerSettings loopSettings() {
  server::ServerSettings s = ServerRig::testSettings();
  s.maxClients = 400;
  s.peersPerHost = 400;
  s.maxCallsPerSecond = 1000;
  return s;
}

// Several loops (standing for servers) pumped in the test's thread.
struct Loops {
  std::vector<std::unique_ptr<server::RoomLoop>> loops;
  std::vector<std::unique_ptr<WireClient>> clients;

  void add(std::shared_ptr<server::RoomDirectory> directory) {
    loops.push_back(std::make_unique<server::RoomLoop>(loopSettings(), std::move(directory)));
    EXPECT_TRUE(loops.back()->listen(0, "127.0.0.1"));
  }
  void pumpAll() {
    for (auto& l : loops) l->pump(0, 0);
    for (auto& c : clients) c->pump(0);
  }
  bool pumpUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() >= end) return false;
      pumpAll();
    }
    return true;
  }
  WireClient& connect(std::size_t loop, const std::string& nick) {
    clients.push_back(std::make_unique<WireClient>(loops[loop]->port(), nick));
    WireClient& c = *clients.back();
    EXPECT_TRUE(pumpUntil([&] { return c.welcomed(); }));
    pumpUntil([] { return false; }, 0.02);
    c.take(K::kWelcome);
    return c;
  }
  // Follows a Moved message the way the game's client does: a new
  // connection to the address named, then the ticket.
  WireClient& follow(WireClient& from, const wire::Moved& m) {
    clients.push_back(std::make_unique<WireClient>(WireClient::portOf(m.address()), from.nickName));
    WireClient& c = *clients.back();
    EXPECT_TRUE(pumpUntil([&] { return c.welcomed(); }));
    c.take(K::kWelcome);
    c.redeem(m.ticket(), m.request());
    return c;
  }
};

void sharedInMemory(Loops& rig, int loops) {
  auto directory = std::make_shared<server::InMemoryRoomDirectory>();
  for (int i = 0; i < loops; ++i) rig.add(directory);
}

TEST(RoomDirectory, PlayersOnTwoLoopsMeetByNameAndAtRandomWithATicketGoodOnce) {
  Loops rig;
  sharedInMemory(rig, 2);
  WireClient& a = rig.connect(0, "a");
  a.createRoom("den");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));

  WireClient& b = rig.connect(1, "b");
  b.joinRoom("den");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kMoved); }));
  const wire::Moved moved = b.take(K::kMoved)->moved();
  EXPECT_EQ(moved.address(), rig.loops[0]->address());
  EXPECT_EQ(moved.request(), wire::REQUEST_JOIN_ROOM);
  WireClient& there = rig.follow(b, moved);
  ASSERT_TRUE(rig.pumpUntil([&] { return there.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  const auto joined = there.take(K::kJoined)->joined();
  EXPECT_EQ(joined.name(), "den");
  ASSERT_EQ(joined.players_size(), 2);
  EXPECT_EQ(joined.players(1).nick_name(), "b");

  // A ticket is good once, and only on its loop.
  WireClient& again = rig.connect(0, "again");
  again.redeem(moved.ticket(), wire::REQUEST_JOIN_ROOM);
  ASSERT_TRUE(rig.pumpUntil([&] { return again.has(K::kRefused); }));
  EXPECT_EQ(again.take(K::kRefused)->refused().code(), server::kBadTicket);

  // At random: the open room on the other loop is found.
  WireClient& c = rig.connect(1, "c");
  c.createRoom("trio", true, true, 3);
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined); }));
  WireClient& d = rig.connect(0, "d");
  d.joinRandom();
  ASSERT_TRUE(rig.pumpUntil([&] { return d.has(K::kMoved); }));
  const wire::Moved toTrio = d.take(K::kMoved)->moved();
  WireClient& wrongLoop = rig.connect(0, "wrong");
  wrongLoop.redeem(toTrio.ticket(), wire::REQUEST_JOIN_RANDOM);
  ASSERT_TRUE(rig.pumpUntil([&] { return wrongLoop.has(K::kRefused); }));
  EXPECT_EQ(wrongLoop.take(K::kRefused)->refused().code(), server::kBadTicket);
}

// Many clients ask at once for one name over every loop: exactly one wins.
void oneCreateWins(Loops& rig) {
  std::vector<WireClient*> askers;
  for (int i = 0; i < 50; ++i) askers.push_back(&rig.connect(static_cast<std::size_t>(i) % rig.loops.size(), fmt::format("c{}", i)));
  for (WireClient* c : askers) c->createRoom("contested");
  ASSERT_TRUE(rig.pumpUntil([&] {
    return std::all_of(askers.begin(), askers.end(),
                       [](WireClient* c) { return c->has(K::kJoined) || c->has(K::kRefused) || c->has(K::kMoved); });
  }, 10));
  int won = 0;
  for (WireClient* c : askers) {
    if (c->has(K::kJoined) || c->has(K::kMoved)) {
      ++won;
    } else {
      EXPECT_EQ(c->take(K::kRefused)->refused().code(), server::kRoomNameTaken);
    }
  }
  EXPECT_EQ(won, 1);
}

TEST(RoomDirectory, OfFiftyCreatesOfOneNameOverTwoLoopsOneWins) {
  Loops rig;
  sharedInMemory(rig, 2);
  oneCreateWins(rig);
}

// A directory on the network that seats every create here, as one that
// lost its names (a Redis restarted empty) would, and answers only once the
// test lets it: both creates are then on their way together.
class HeldDirectory final : public server::RoomDirectory {
 public:
  bool refresh(const server::LoopRecord&, const std::vector<server::RoomRecord>&) override { return true; }
  void dropLoop(const std::string&) override {}
  server::Claim create(const std::string&, const server::RoomRecord& room) override {
    std::unique_lock lock(mutex_);
    ++asked_;
    open_.wait(lock, [&] { return released_; });
    return {server::ClaimOutcome::Here, room.name, {}, {}};
  }
  server::Claim joinByName(const std::string&, const std::string&, const std::string& name) override {
    return {server::ClaimOutcome::Missing, name, {}, {}};
  }
  server::Claim joinRandom(const std::string&, const std::string&) override { return {server::ClaimOutcome::NoOpenRoom, {}, {}, {}}; }
  server::Claim locate(const std::string&, const std::string&, const std::string& name) override {
    return {server::ClaimOutcome::Missing, name, {}, {}};
  }
  void update(const server::RoomRecord&) override {}
  server::Seat redeem(const std::string&, const std::string&) override { return {}; }
  bool available() const override { return true; }
  bool waitsOnNetwork() const override { return true; }

  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  int asked_ = 0;
  bool released_ = false;
};

// Two creates of one name wait for the directory together, and it seats
// both: the loop still makes one room of that name, and the second
// creator hears that the name is taken.
TEST(RoomDirectory, TwoCreatesOfOneNameAnsweredHereMakeOneRoom) {
  auto directory = std::make_shared<HeldDirectory>();
  Loops rig;
  rig.add(directory);
  WireClient& a = rig.connect(0, "a");
  WireClient& b = rig.connect(0, "b");
  a.createRoom("twice");
  b.createRoom("twice");
  const bool asked = rig.pumpUntil([&] { return directory->asked() == 1; });
  // b's create reaches the loop too, and waits behind a's.
  rig.pumpUntil([] { return false; }, 0.1);
  directory->release();  // before any assertion: the loop's directory thread must not stay held
  ASSERT_TRUE(asked);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined) && b.has(K::kRefused); }))
      << "the second create was not refused";
  EXPECT_TRUE(a.take(K::kJoined)->joined().created());
  EXPECT_EQ(b.take(K::kRefused)->refused().code(), server::kRoomNameTaken);
  // The first creator's room is whole: a call in it is relayed to its one player.
  a.call("RPC_Move", wire::TARGET_ALL, 1);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 1; }));
}

// A match under way in room "den" on loop 0 ("ann" and "bob"); then "bob"
// starts again on loop 1, as a device set up for that address would, with
// its seat's token. It is sent to the room's loop and seated again there,
// while a forged token sent along the same way is refused there, and a room
// that lives nowhere is refused at once.
void returnOnTheOtherLoop(Loops& rig) {
  WireClient& a = rig.connect(0, "ann");
  a.createRoom("den");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  WireClient& b = rig.connect(0, "bob");
  b.joinRoom("den");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  const std::string token = b.take(K::kJoined)->joined().seat_token();
  a.loadLevel(2);
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kLevelLoad); }));

  struct Case {
    const char* what;
    std::string room;
    std::string token;
    bool moved;
  };
  const Case cases[] = {
      {"a forged token", "den", std::string(64, 'a'), true},
      {"a room that lives nowhere", "lair", token, false},
      {"the seat's own token", "den", token, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    WireClient& restarted = rig.connect(1, "bob");
    restarted.rejoin(t.room, t.token);
    ASSERT_TRUE(rig.pumpUntil([&] { return restarted.has(K::kMoved) || restarted.has(K::kRefused); }));
    WireClient* answered = &restarted;
    if (t.moved) {
      ASSERT_TRUE(restarted.has(K::kMoved));
      const wire::Moved m = restarted.take(K::kMoved)->moved();
      EXPECT_EQ(m.address(), rig.loops[0]->address());
      EXPECT_EQ(m.request(), wire::REQUEST_REJOIN);
      EXPECT_EQ(m.name(), "den");
      EXPECT_TRUE(m.ticket().empty());
      rig.clients.push_back(std::make_unique<WireClient>(WireClient::portOf(m.address()), "bob"));
      answered = rig.clients.back().get();
      ASSERT_TRUE(rig.pumpUntil([&] { return answered->welcomed(); }));
      answered->take(K::kWelcome);
      answered->rejoin(m.name(), t.token);
    }
    ASSERT_TRUE(rig.pumpUntil([&] { return answered->has(K::kJoined) || answered->has(K::kRefused); }));
    if (t.token == token && t.moved) {
      const auto joined = answered->take(K::kJoined)->joined();
      EXPECT_TRUE(joined.rejoined());
      EXPECT_EQ(joined.local_actor(), 2);
      ASSERT_TRUE(rig.pumpUntil([&] { return answered->has(K::kLevelLoad) && a.has(K::kPlayerBack); }));
      EXPECT_EQ(answered->take(K::kLevelLoad)->level_load().build_index(), 2);
      a.call("RPC_Hello", wire::TARGET_OTHERS, 1);
      ASSERT_TRUE(rig.pumpUntil([&] { return !answered->calls().empty(); }));
    } else {
      ASSERT_TRUE(answered->has(K::kRefused));
      const auto refused = answered->take(K::kRefused)->refused();
      EXPECT_EQ(refused.request(), wire::REQUEST_REJOIN);
      EXPECT_EQ(refused.code(), server::kSeatNotKept);
      EXPECT_FALSE(a.has(K::kPlayerBack));
    }
  }
}

TEST(RoomDirectory, AReturnToAMatchOnAnotherLoopIsSentThere) {
  Loops rig;
  sharedInMemory(rig, 2);
  returnOnTheOtherLoop(rig);
}

// ---- on Redis -------------------------------------------------------------

class RedisDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RedisProcess::program().empty()) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(redis.start()) << "redis-server did not answer";
  }
  std::shared_ptr<server::RoomDirectory> directory() {
    auto d = std::make_shared<server::RedisRoomDirectory>("127.0.0.1", redis.port());
    EXPECT_TRUE(d->connect());
    return d;
  }
  RedisProcess redis;
};

// Two hundred players over three servers join at random at once, each
// creating a room when none is open and leaving again when it waited alone
// a while, as a lobby would: in the end every one is in a room of two, no
// room ever held three, and no room is split between servers.
TEST_F(RedisDirectory, TwoHundredRandomJoinsOverThreeServersEndInRoomsOfTwo) {
  Loops rig;
  for (int i = 0; i < 3; ++i) rig.add(directory());
  struct Player {
    WireClient* link = nullptr;
    std::string room;
    int seen = 0;  // players in its room as it knows
    Clock::time_point alone{};
    bool leaving = false;
    int attempt = 0;
  };
  std::mt19937 random(7);
  std::vector<Player> players(200);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].link = &rig.connect(random() % 3, fmt::format("p{}", i));
  }
  for (Player& p : players) p.link->joinRandom();
  int overfull = 0;
  auto step = [&](std::size_t i) {
    Player& p = players[i];
    while (!p.link->inbox.empty()) {
      wire::ServerMessage m = std::move(p.link->inbox.front());
      p.link->inbox.pop_front();
      switch (m.body_case()) {
        case K::kRefused:
          if (m.refused().code() == server::kNoOpenRoom) {
            p.link->createRoom(fmt::format("room-{}-{}", i, p.attempt++));
          } else {
            p.link->joinRandom();
          }
          break;
        case K::kMoved: p.link = &rig.follow(*p.link, m.moved()); break;
        case K::kJoined:
          p.room = m.joined().name();
          p.seen = m.joined().players_size();
          if (p.seen > 2) ++overfull;
          p.alone = Clock::now() + std::chrono::milliseconds(200 + random() % 600);
          break;
        case K::kPlayerEntered:
          if (++p.seen > 2) ++overfull;
          break;
        case K::kPlayerLeft: --p.seen; p.alone = Clock::now() + std::chrono::milliseconds(200 + random() % 600); break;
        case K::kLeftRoom:
          p.leaving = false;
          p.room.clear();
          p.link->joinRandom();
          break;
        default: break;
      }
    }
    if (!p.room.empty() && p.seen == 1 && !p.leaving && Clock::now() > p.alone) {
      p.leaving = true;
      p.link->leave();
    }
  };
  const bool settled = rig.pumpUntil([&] {
    bool all = true;
    for (std::size_t i = 0; i < players.size(); ++i) {
      step(i);
      all = all && players[i].seen == 2 && !players[i].leaving;
    }
    return all;
  }, 60);
  EXPECT_TRUE(settled) << "not every player found a partner";
  EXPECT_EQ(overfull, 0) << "a room held more than two";
  std::map<std::string, std::set<std::uint16_t>> loopsOfRoom;
  std::map<std::string, int> sizes;
  for (const Player& p : players) {
    loopsOfRoom[p.room].insert(p.link->port());
    ++sizes[p.room];
  }
  for (const auto& [room, size] : sizes) {
    EXPECT_EQ(size, 2) << room;
    EXPECT_EQ(loopsOfRoom[room].size(), 1u) << room << " is split between servers";
  }
}

TEST_F(RedisDirectory, AReturnToAMatchOnAnotherServerIsSentThere) {
  Loops rig;
  for (int i = 0; i < 2; ++i) rig.add(directory());
  returnOnTheOtherLoop(rig);
}

TEST_F(RedisDirectory, OfFiftyCreatesOfOneNameOverThreeServersOneWins) {
  Loops rig;
  for (int i = 0; i < 3; ++i) rig.add(directory());
  oneCreateWins(rig);
}

// Redis goes away mid-match: the match goes on, new matchmaking is refused
// with a plain reason, and once Redis is back (empty) the loops write their
// rooms again, so the running room is found by name.
TEST_F(RedisDirectory, ARedisRestartBreaksNoMatchAndMatchmakingComesBackByItself) {
  Loops rig;
  rig.add(directory());
  rig.add(directory());
  WireClient& a = rig.connect(0, "a");
  WireClient& b = rig.connect(0, "b");
  a.createRoom("steady", true, true, 3);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("steady");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));

  redis.stop();
  a.inbox.clear();
  b.inbox.clear();
  for (int i = 0; i < 20; ++i) a.call("RPC_Move", wire::TARGET_ALL, i);
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 20 && a.calls().size() == 20; }));
  WireClient& c = rig.connect(1, "c");
  c.joinRoom("steady");
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kRefused); }));
  auto refused = c.take(K::kRefused)->refused();
  EXPECT_EQ(refused.code(), server::kDirectoryUnavailable);
  EXPECT_EQ(refused.message(),
            "Matchmaking is unavailable for a moment (the room directory does not answer); try again shortly");

  ASSERT_TRUE(redis.start());
  ASSERT_TRUE(rig.pumpUntil([&] { return !redis.keys("s3d:room:*").empty(); }, 8)) << "the rooms were not written back";
  c.joinRoom("steady");
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kMoved); }));
  WireClient& there = rig.follow(c, c.take(K::kMoved)->moved());
  ASSERT_TRUE(rig.pumpUntil([&] { return there.has(K::kJoined); }));
  EXPECT_EQ(there.take(K::kJoined)->joined().players_size(), 3);
  EXPECT_FALSE(a.disconnected());
  EXPECT_FALSE(b.disconnected());
}

// Redis stops answering with its connections still open (frozen): the
// loops never wait for it. Calls in a running room are relayed as fast as
// before, matchmaking is refused at once with the plain reason, and once
// Redis thaws matchmaking comes back by itself.
TEST_F(RedisDirectory, AFrozenRedisDelaysNoCallAndMatchmakingIsRefusedUntilItThaws) {
  Loops rig;
  rig.add(directory());
  rig.add(directory());
  WireClient& a = rig.connect(0, "a");
  WireClient& b = rig.connect(0, "b");
  WireClient& c = rig.connect(1, "c");
  // Room to spare: requests given up on while Redis was frozen may still
  // run once it thaws, each holding a seat until its ticket lapses.
  a.createRoom("steady", true, true, 5);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("steady");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  a.inbox.clear();
  b.inbox.clear();

  redis.pause();
  // Longer than the directory's refresh interval and its reconnection
  // pace, so a loop that waited on Redis would be caught waiting.
  const auto window = server::RoomDirectory::kRefreshInterval + std::chrono::seconds(1);
  // A relay on a loop that never waits takes a few milliseconds; one that
  // waits on a frozen Redis loses at least its 200 ms request limit.
  constexpr double kRelayBoundMs = 150;
  const auto frozenAt = Clock::now();
  double slowestMs = 0;
  std::size_t relayed = 0;
  struct Ask {
    std::function<void()> send;
    double answeredAfter = -1;  // seconds
    int code = -1;
  };
  std::vector<Ask> asks = {{[&] { c.joinRoom("steady"); }}, {[&] { c.joinRandom(); }}, {[&] { c.createRoom("new"); }}};
  std::size_t asking = 0;
  asks[0].send();
  auto askedAt = Clock::now();
  while (Clock::now() - frozenAt < window) {
    const auto sentAt = Clock::now();
    a.call("RPC_Move", wire::TARGET_OTHERS, static_cast<std::int32_t>(relayed));
    ASSERT_TRUE(rig.pumpUntil([&] {
      if (asking < asks.size() && c.has(K::kRefused)) {
        asks[asking].code = c.take(K::kRefused)->refused().code();
        asks[asking].answeredAfter = std::chrono::duration<double>(Clock::now() - askedAt).count();
        if (++asking < asks.size()) {
          asks[asking].send();
          askedAt = Clock::now();
        }
      }
      return b.calls().size() == relayed + 1;
    })) << "call " << relayed << " was not relayed while Redis was frozen";
    slowestMs = std::max(slowestMs, std::chrono::duration<double>(Clock::now() - sentAt).count() * 1000);
    ++relayed;
    // A player's pace, well under the loop's limit of calls a second.
    rig.pumpUntil([&] { return Clock::now() - sentAt >= std::chrono::milliseconds(5); });
  }
  EXPECT_LT(slowestMs, kRelayBoundMs) << "a relay waited on the frozen Redis (" << relayed << " calls relayed)";
  // Matchmaking gives up well within the client's patience for an answer.
  ASSERT_EQ(asking, asks.size()) << "a matchmaking request got no answer while Redis was frozen";
  for (std::size_t i = 0; i < asks.size(); ++i) {
    EXPECT_EQ(asks[i].code, server::kDirectoryUnavailable) << "request " << i;
    EXPECT_LT(asks[i].answeredAfter, 2.0) << "request " << i;
  }

  redis.resume();
  // As a player would: after its first request, asks again a moment after
  // each refusal, until the answer it waits for comes. Each loop reconnects on its own, within a
  // second or so of the thaw, so a loop still waiting refuses with 17.
  auto askUntil = [&](WireClient& who, K::BodyCase answer, const std::function<void()>& ask,
                      std::set<int> allowed) {
    allowed.insert(server::kDirectoryUnavailable);
    Clock::time_point retryAt{};
    return rig.pumpUntil([&] {
      if (auto refused = who.take(K::kRefused)) {
        EXPECT_EQ(allowed.count(refused->refused().code()), 1u) << refused->DebugString();
        retryAt = Clock::now() + std::chrono::milliseconds(100);
      }
      if (retryAt != Clock::time_point{} && Clock::now() >= retryAt) {
        retryAt = {};
        ask();
      }
      return who.has(answer);
    }, 10);
  };
  c.joinRoom("steady");
  ASSERT_TRUE(askUntil(c, K::kMoved, [&] { c.joinRoom("steady"); }, {}))
      << "matchmaking did not come back after Redis thawed";
  const wire::Moved moved = c.take(K::kMoved)->moved();
  WireClient& there = rig.follow(c, moved);
  // The seat may not hold when the room's loop had not reconnected yet, or
  // its room's key lapsed while Redis was frozen (its loop writes it back
  // on its next refresh): then the player asks where it now is.
  ASSERT_TRUE(askUntil(there, K::kJoined, [&] { there.joinRoom("steady"); },
                       {server::kBadTicket, server::kRoomMissing}));
  EXPECT_EQ(there.take(K::kJoined)->joined().players_size(), 3);
  EXPECT_FALSE(a.disconnected());
  EXPECT_FALSE(b.disconnected());
}

// A snakes3d-server process on the test's Redis, on free ports it prints.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& redisUrl) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(S3D_SERVER_PROGRAM, S3D_SERVER_PROGRAM, "--port", "0", "--bind", "127.0.0.1", "--redis",
              redisUrl.c_str(), "--log-level", "warn", "--max-peers-per-address", "4095", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[256];
    unsigned port = 0;
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
      if (std::sscanf(line, "snakes3d-server: loop 0 serves UDP port %u", &port) == 1) break;
    }
    port_ = static_cast<std::uint16_t>(port);
    stdout_ = in;
  }
  ~ServerProcess() {
    kill();
    if (stdout_ != nullptr) std::fclose(stdout_);
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  FILE* stdout_ = nullptr;
};

// A server killed outright: its rooms leave the directory within the
// time-to-live, its players lose their connection, and a match on another
// server goes on untouched.
TEST_F(RedisDirectory, AKilledServersRoomsLeaveWithinTheTimeToLiveAndOtherMatchesGoOn) {
  ServerProcess doomed(redis.url());
  ASSERT_NE(doomed.port(), 0) << "the server process printed no port";
  Loops rig;
  rig.add(directory());
  WireClient& c = rig.connect(0, "c");
  WireClient& d = rig.connect(0, "d");
  c.createRoom("calm");
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kJoined); }));
  d.joinRoom("calm");
  ASSERT_TRUE(rig.pumpUntil([&] { return d.has(K::kJoined); }));

  rig.clients.push_back(std::make_unique<WireClient>(doomed.port(), "a"));
  WireClient& a = *rig.clients.back();
  rig.clients.push_back(std::make_unique<WireClient>(doomed.port(), "b"));
  WireClient& b = *rig.clients.back();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.welcomed() && b.welcomed(); }));
  a.createRoom("doomed");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("doomed");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined); }));
  ASSERT_EQ(redis.keys("s3d:room:*doomed").size(), 1u);
  ASSERT_EQ(redis.keys("s3d:loop:*").size(), 2u);

  doomed.kill();
  const auto killedAt = Clock::now();
  c.inbox.clear();
  d.inbox.clear();
  int sent = 0;
  auto gone = [&] { return redis.keys("s3d:room:*doomed").empty() && redis.keys("s3d:loop:*").size() == 1; };
  ASSERT_TRUE(rig.pumpUntil([&] {
    if (sent < 100) c.call("RPC_Move", wire::TARGET_ALL, sent++);
    return gone();
  }, 12));
  const double took = std::chrono::duration<double>(Clock::now() - killedAt).count();
  EXPECT_LE(took, std::chrono::duration<double>(server::RoomDirectory::kTimeToLive).count() + 1.0);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.disconnected() && b.disconnected(); }, 8)) << "its players were not told";
  ASSERT_TRUE(rig.pumpUntil([&] { return d.calls().size() == static_cast<std::size_t>(sent); }));
  EXPECT_FALSE(c.disconnected());
  EXPECT_FALSE(d.disconnected());
  WireClient& e = rig.connect(0, "e");
  e.joinRoom("doomed");
  ASSERT_TRUE(rig.pumpUntil([&] { return e.has(K::kRefused); }));
  EXPECT_EQ(e.take(K::kRefused)->refused().code(), server::kRoomMissing);
}

}  // namespace
}  // namespace s3d::testing
