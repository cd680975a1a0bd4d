// The records and the leaderboard the room server keeps for signed-in
// players, over a real transport on loopback, on SQLite and on a real
// PostgreSQL cluster alike: who may write and read where, the token kept
// only hashed, the schema made and kept, and requests that make no sense.
#include "support/PostgresCluster.h"
#include "support/TempDir.h"
#include "support/WireClient.h"

#include "engine/log/LogCapture.h"
#include "engine/storage/Sqlite.h"
#include "server/records/RecordCodes.h"
#include "server/records/RecordStore.h"
#include "server/records/RecordsService.h"
#include "server/records/Schema.h"
#include "server/records/Tokens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using ::testing::HasSubstr;

std::uint32_t replyId(const wire::ServerMessage& m) {
  switch (m.body_case()) {
    case K::kRecordRefused: return m.record_refused().request_id();
    case K::kSignedIn: return m.signed_in().request_id();
    case K::kRecordWritten: return m.record_written().request_id();
    case K::kRecordValue: return m.record_value().request_id();
    case K::kScoreReported: return m.score_reported().request_id();
    case K::kScores: return m.scores().request_id();
    default: return 0;
  }
}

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

wire::ClientMessage signIn(const std::string& token, const std::string& name = "Ann") {
  wire::ClientMessage m;
  m.mutable_sign_in()->set_token(token);
  m.mutable_sign_in()->set_name(name);
  return m;
}
wire::ClientMessage write(const std::string& path, const std::string& json) {
  wire::ClientMessage m;
  m.mutable_write_record()->set_path(path);
  m.mutable_write_record()->set_json(json);
  return m;
}
wire::ClientMessage read(const std::string& path) {
  wire::ClientMessage m;
  m.mutable_read_record()->set_path(path);
  return m;
}
wire::ClientMessage report(std::int64_t score, const std::string& playerId = "", const std::string& board = "main") {
  wire::ClientMessage m;
  m.mutable_report_score()->set_board(board);
  m.mutable_report_score()->set_score(score);
  m.mutable_report_score()->set_player_id(playerId);
  return m;
}
wire::ClientMessage scores(const std::string& board = "main", int limit = 0) {
  wire::ClientMessage m;
  m.mutable_get_scores()->set_board(board);
  m.mutable_get_scores()->set_limit(limit);
  return m;
}

// A room loop that serves records from a service, and its clients.
struct RecordsRig {
  explicit RecordsRig(server::RecordsService& service) { rig.loop.serveRecords(service); }

  // One transport host, so a new connection takes the first free slot: the
  // one a closed connection left.
  static server::ServerSettings oneHost() {
    server::ServerSettings s = ServerRig::testSettings();
    s.maxClients = 8;
    return s;
  }

  // Sends the request and answers the server's answer to it.
  wire::ServerMessage ask(WireClient& c, wire::ClientMessage m) {
    const std::uint32_t id = ++nextId;
    setRequestId(m, id);
    c.send(m);
    wire::ServerMessage answer;
    const bool answered = rig.pumpUntil([&] {
      for (auto it = c.inbox.begin(); it != c.inbox.end(); ++it) {
        if (replyId(*it) == id) {
          answer = *it;
          c.inbox.erase(it);
          return true;
        }
      }
      return false;
    }, 10);
    EXPECT_TRUE(answered) << "no answer to request " << id;
    return answer;
  }

  struct Player {
    WireClient* client;
    std::string id;
    std::string token;
  };
  Player newPlayer(const std::string& name) {
    WireClient& c = rig.connect(name);
    const wire::ServerMessage answer = ask(c, signIn("", name));
    EXPECT_TRUE(answer.has_signed_in()) << answer.DebugString();
    return {&c, answer.signed_in().player_id(), answer.signed_in().token()};
  }

  ServerRig rig{oneHost()};
  std::uint32_t nextId = 0;
};

const char* const kRecord = R"({"cmData":"{\"userName\":\"Ann\",\"userCurrentLevel\":5,\"userScore\":380}",)"
                            R"("userLvlData":"{\"levelNo\":0,\"startCount\":3}"})";

// The suite runs once on each database.
class Records : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.made());
    if (GetParam() == "sqlite") {
      url = "sqlite:records.db";
      return;
    }
    std::string whyNot;
    bool installed = false;
    cluster = PostgresCluster::shared(whyNot, installed);
    if (!installed) GTEST_SKIP() << whyNot;
    ASSERT_NE(cluster, nullptr) << whyNot;
    static bool told = false;
    if (!told) {
      told = true;
      std::printf("PostgreSQL cluster on loopback port %d, ready in %.2f s after initdb began\n", cluster->port(),
                  cluster->startSeconds());
    }
    static int cases = 0;
    database = "records_case_" + std::to_string(++cases);
    auto made = cluster->createDatabase(database);
    ASSERT_TRUE(made) << "the database " << database << " cannot be made";
    url = *made;
  }

  std::unique_ptr<server::RecordsService> open() {
    std::string error;
    auto service = server::RecordsService::open(url, temp.path(), error);
    EXPECT_TRUE(service) << error;
    return service;
  }

  // One statement straight on the database, as someone holding a copy of it
  // would run it; rows one a line, columns split by "|".
  std::string sql(const std::string& statement) {
    if (cluster != nullptr) {
      auto rows = cluster->query(database, statement);
      EXPECT_TRUE(rows) << statement;
      return rows.value_or("");
    }
    sqlite::Database db;
    EXPECT_TRUE(db.open(temp.path() / "records.db"));
    auto s = db.prepare(statement);
    std::string rows;
    while (s.step() == sqlite::StepResult::Row) {
      for (int i = 0; i < s.columnCount(); ++i) {
        if (i > 0) rows.push_back('|');
        rows.append(s.columnText(i));
      }
      rows.push_back('\n');
    }
    return rows;
  }

  TempDir temp{"s3d-records"};
  PostgresCluster* cluster = nullptr;
  std::string database;
  std::string url;
};

TEST_P(Records, ANewPlayerGetsItsTokenOnceAndTheTokenSignsItInAgain) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  EXPECT_THAT(ann.id, ::testing::MatchesRegex("p[0-9a-f]{24}"));
  EXPECT_THAT(ann.token, ::testing::MatchesRegex("[0-9a-f]{64}"));

  WireClient& again = r.rig.connect("Ann on another device");
  auto answer = r.ask(again, signIn(ann.token, "Annie"));
  ASSERT_TRUE(answer.has_signed_in()) << answer.DebugString();
  EXPECT_EQ(answer.signed_in().player_id(), ann.id);
  EXPECT_EQ(answer.signed_in().name(), "Annie");
  EXPECT_EQ(answer.signed_in().token(), "") << "a token goes out once, to the player it was made for";

  // Two new players never share an id or a token.
  auto bob = r.newPlayer("Bob");
  EXPECT_NE(bob.id, ann.id);
  EXPECT_NE(bob.token, ann.token);
}

TEST_P(Records, APlayerWritesOnlyUnderItsOwnPath) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  auto bob = r.newPlayer("Bob");
  ASSERT_TRUE(r.ask(*ann.client, write("User_" + ann.id, kRecord)).has_record_written());

  // Bob's writes at Ann's record, inside it, at the root, elsewhere and at
  // a look-alike of his own path: each refused with the reason.
  for (const std::string& path : {"User_" + ann.id, "User_" + ann.id + "/cmData", "User_" + ann.id + "/cmData/userName",
                                  std::string("Scores"),
                                  "Other/User_" + bob.id, "User_" + bob.id + "x"}) {
    SCOPED_TRACE(path);
    auto answer = r.ask(*bob.client, write(path, R"("forged")"));
    ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
    EXPECT_EQ(answer.record_refused().code(), server::kNotYours);
    EXPECT_THAT(answer.record_refused().message(), HasSubstr("only under its own path (User_" + bob.id + ")"));
  }
  auto mine = r.ask(*ann.client, read("User_" + ann.id));
  ASSERT_TRUE(mine.has_record_value());
  EXPECT_EQ(mine.record_value().json(), kRecord) << "nothing of Bob's reached Ann's record";

  // His own path takes his writes, a part of it too.
  EXPECT_TRUE(r.ask(*bob.client, write("User_" + bob.id + "/cmData", R"("mine")")).has_record_written());
}

TEST_P(Records, ReadsFollowThePerPathRules) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  auto bob = r.newPlayer("Bob");
  ASSERT_TRUE(r.ask(*ann.client, write("User_" + ann.id, kRecord)).has_record_written());
  const std::string annCommon = R"("{\"userName\":\"Ann\",\"userCurrentLevel\":5,\"userScore\":380}")";

  struct Case {
    const char* who;
    std::string path;
    bool allowed;
    std::string json;  // when allowed
  };
  const std::vector<Case> cases = {
      {"Ann", "User_" + ann.id, true, kRecord},
      {"Ann", "User_" + ann.id + "/userLvlData", true, R"("{\"levelNo\":0,\"startCount\":3}")"},
      {"Bob", "User_" + ann.id + "/cmData", true, annCommon},  // every player's common data is public
      {"Bob", "User_" + ann.id + "/cmDatax", false, ""},
      {"Bob", "User_" + ann.id, false, ""},
      {"Bob", "User_" + ann.id + "/userLvlData", false, ""},
      {"Bob", "Scores", false, ""},
      {"Ann", "Other/User_" + ann.id, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " reads " + c.path);
    auto answer = r.ask(std::string(c.who) == "Ann" ? *ann.client : *bob.client, read(c.path));
    if (c.allowed) {
      ASSERT_TRUE(answer.has_record_value()) << answer.DebugString();
      EXPECT_TRUE(answer.record_value().exists());
      EXPECT_EQ(answer.record_value().json(), c.json);
    } else {
      ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
      EXPECT_EQ(answer.record_refused().code(), server::kReadRefused);
      EXPECT_FALSE(answer.record_refused().message().empty());
    }
  }
  // A path of one's own that holds nothing reads as missing, not refused.
  auto missing = r.ask(*bob.client, read("User_" + bob.id));
  ASSERT_TRUE(missing.has_record_value());
  EXPECT_FALSE(missing.record_value().exists());
}

TEST_P(Records, APlayerReportsOnlyItsOwnScoreAndTheBoardKeepsEachBest) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  auto bob = r.newPlayer("Bob");

  EXPECT_EQ(r.ask(*ann.client, report(20)).score_reported().best(), 20);
  EXPECT_EQ(r.ask(*ann.client, report(10, ann.id)).score_reported().best(), 20) << "a lower score moves nobody back";
  auto forged = r.ask(*ann.client, report(999, bob.id));
  ASSERT_TRUE(forged.has_record_refused()) << forged.DebugString();
  EXPECT_EQ(forged.record_refused().code(), server::kNotYours);
  EXPECT_THAT(forged.record_refused().message(), HasSubstr("only its own score"));
  EXPECT_EQ(r.ask(*bob.client, report(30)).score_reported().best(), 30);

  // Another device reads the board back: Bob's own 30, never the forged 999.
  WireClient& other = r.rig.connect("Cy");
  ASSERT_TRUE(r.ask(other, signIn("", "Cy")).has_signed_in());
  auto board = r.ask(other, scores());
  ASSERT_TRUE(board.has_scores()) << board.DebugString();
  ASSERT_EQ(board.scores().rows_size(), 2);
  EXPECT_EQ(board.scores().rows(0).player_id(), bob.id);
  EXPECT_EQ(board.scores().rows(0).score(), 30);
  EXPECT_EQ(board.scores().rows(1).name(), "Ann");
  EXPECT_EQ(board.scores().rows(1).score(), 20);
  EXPECT_EQ(r.ask(other, scores("another board")).scores().rows_size(), 0);
}

TEST_P(Records, TheDatabaseKeepsOnlyTheTokensHashSoAStolenRowCannotSignIn) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  service->drain();

  const std::string row = sql("SELECT id, token_hash FROM players");
  EXPECT_EQ(row, ann.id + "|" + server::tokenHash(ann.token) + "\n");
  EXPECT_THAT(row, ::testing::Not(HasSubstr(ann.token)));

  WireClient& thief = r.rig.connect("thief");
  const std::string stolen = row.substr(ann.id.size() + 1, 64);
  auto answer = r.ask(thief, signIn(stolen, "Ann"));
  ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
  EXPECT_EQ(answer.record_refused().code(), server::kSignInRefused);
  // And the thief, not signed in, writes nothing of Ann's.
  auto write = r.ask(thief, ::s3d::testing::write("User_" + ann.id, R"("x")"));
  EXPECT_EQ(write.record_refused().code(), server::kNotSignedIn);
}

TEST_P(Records, MalformedRequestsGetAClearRefusalAndTheServerGoesOn) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  WireClient& early = r.rig.connect("early");
  for (auto m : {write("User_x", "1"), read("User_x"), report(1), scores()}) {
    auto answer = r.ask(early, m);
    ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
    EXPECT_EQ(answer.record_refused().code(), server::kNotSignedIn);
    EXPECT_THAT(answer.record_refused().message(), HasSubstr("Sign in first"));
  }

  auto ann = r.newPlayer("Ann");
  const std::string own = "User_" + ann.id;
  struct Case {
    const char* what;
    wire::ClientMessage message;
    int code;
  };
  const std::vector<Case> cases = {
      {"empty path", write("", "1"), server::kBadPath},
      {"empty segment", write(own + "//a", "1"), server::kBadPath},
      {"a dot in a key", read(own + "/a.b"), server::kBadPath},
      {"a bracket in a key", write(own + "/a[0]", "1"), server::kBadPath},
      {"a control character", read(own + "/a\x01"), server::kBadPath},
      {"over-long path", write(own + "/" + std::string(800, 'a'), "1"), server::kBadPath},
      {"not JSON", write(own, "{\"cmData\":"), server::kBadValue},
      {"a member that cannot be a key", write(own, R"({"a.b":1})"), server::kBadValue},
      {"too deep", write(own, std::string(300, '[') + std::string(300, ']')), server::kBadValue},
      {"a token of the wrong form", signIn("not-a-token"), server::kSignInRefused},
      {"an unknown token", signIn(std::string(64, 'a')), server::kSignInRefused},
      {"an over-long name", signIn("", std::string(33, 'n')), server::kBadRecordRequest},
      {"a name with a control character", signIn("", "a\nb"), server::kBadRecordRequest},
      {"no leaderboard", report(5, "", ""), server::kBadRecordRequest},
      {"an over-long leaderboard", scores(std::string(65, 'b')), server::kBadRecordRequest},
      {"too many rows", scores("main", 1000), server::kBadRecordRequest},
      {"no rows", scores("main", -1), server::kBadRecordRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = r.ask(*ann.client, c.message);
    ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
    EXPECT_EQ(answer.record_refused().code(), c.code);
    EXPECT_FALSE(answer.record_refused().message().empty());
  }
  // Bytes that are no message at all are dropped; the connection and the
  // records still serve, and nothing bad was stored.
  ann.client->sendRaw(std::string("\xff\xff\xff\x0f garbage", 12));
  auto fine = r.ask(*ann.client, read(own));
  ASSERT_TRUE(fine.has_record_value()) << fine.DebugString();
  EXPECT_FALSE(fine.record_value().exists());
}

TEST_P(Records, ASignInEndsWithItsConnection) {
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  r.rig.clients.clear();  // Ann's connection closes
  r.rig.settle(0.2);
  WireClient& next = r.rig.connect("next");  // in Ann's slot, the first free one
  auto answer = r.ask(next, write("User_" + ann.id, R"("x")"));
  ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
  EXPECT_EQ(answer.record_refused().code(), server::kNotSignedIn);
}

TEST_P(Records, TheSchemaIsMadeOnAnEmptyDatabaseAndKeptWhenItIsOpenedAgain) {
  std::string token;
  std::string id;
  {
    auto service = open();
    ASSERT_TRUE(service);
    RecordsRig r(*service);
    auto ann = r.newPlayer("Ann");
    token = ann.token;
    id = ann.id;
    ASSERT_TRUE(r.ask(*ann.client, write("User_" + id, kRecord)).has_record_written());
    ASSERT_TRUE(r.ask(*ann.client, report(42)).has_score_reported());
  }
  EXPECT_EQ(sql("SELECT version FROM schema_version"), std::to_string(server::currentSchemaVersion()) + "\n");
  {
    auto service = open();  // the same database again: nothing is made twice, nothing is lost
    ASSERT_TRUE(service);
    RecordsRig r(*service);
    WireClient& c = r.rig.connect("Ann again");
    ASSERT_EQ(r.ask(c, signIn(token)).signed_in().player_id(), id);
    EXPECT_EQ(r.ask(c, read("User_" + id)).record_value().json(), kRecord);
    EXPECT_EQ(r.ask(c, scores()).scores().rows(0).score(), 42);
  }
  EXPECT_EQ(sql("SELECT count(*) FROM schema_version"), "1\n");

  // A database from a newer server is refused and left as it is.
  sql("UPDATE schema_version SET version = 99");
  std::string error;
  EXPECT_EQ(server::RecordsService::open(url, temp.path(), error), nullptr);
  EXPECT_THAT(error, HasSubstr("schema version 99, newer than this server's"));
  EXPECT_EQ(sql("SELECT version FROM schema_version"), "99\n");
}

TEST_P(Records, TheLogNeverShowsATokenOrTheDatabasePassword) {
  log::LogCapture capture;
  auto service = open();
  ASSERT_TRUE(service);
  RecordsRig r(*service);
  auto ann = r.newPlayer("Ann");
  r.ask(*ann.client, signIn(ann.token));
  service->drain();
  for (const auto& line : capture.lines()) {
    EXPECT_THAT(line.text, ::testing::Not(HasSubstr(ann.token)));
    if (cluster != nullptr) {
      EXPECT_THAT(line.text, ::testing::Not(HasSubstr(cluster->password())));
    }
  }
  if (cluster != nullptr) {
    EXPECT_THAT(service->describe(), ::testing::Not(HasSubstr(cluster->password())));
    EXPECT_THAT(service->describe(), HasSubstr(":***@127.0.0.1"));
  }
}

INSTANTIATE_TEST_SUITE_P(OnEachDatabase, Records, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(RecordsServer, ALoopWithoutRecordsRefusesTheirRequests) {
  ServerRig rig;
  WireClient& c = rig.connect("a");
  wire::ClientMessage m = signIn("");
  m.mutable_sign_in()->set_request_id(7);
  c.send(m);
  ASSERT_TRUE(rig.pumpUntil([&] { return c.has(K::kRecordRefused); }));
  auto refused = c.take(K::kRecordRefused)->record_refused();
  EXPECT_EQ(refused.request_id(), 7u);
  EXPECT_EQ(refused.code(), server::kNoRecords);
  EXPECT_EQ(refused.message(), "This server keeps no records");
}

TEST(RecordsServer, RequestsOverTheQueuesLimitAreRefusedAtOnce) {
  TempDir temp;
  std::string error;
  server::RecordsLimits limits;
  limits.maxQueuedRequests = 0;  // every request finds the queue full
  auto service = server::RecordsService::open("sqlite::memory:", temp.path(), error, limits);
  ASSERT_TRUE(service) << error;
  RecordsRig r(*service);
  WireClient& c = r.rig.connect("a");
  auto answer = r.ask(c, signIn(""));
  ASSERT_TRUE(answer.has_record_refused()) << answer.DebugString();
  EXPECT_EQ(answer.record_refused().code(), server::kRecordsUnavailable);
  EXPECT_THAT(answer.record_refused().message(), HasSubstr("busy"));
}

TEST(RecordsServer, DatabaseAddressesAreReadAndShownWithoutTheirPassword) {
  struct Case {
    const char* url;
    const char* shown;
  };
  for (const Case& c : {Case{"postgresql://app:s3cret@db.example:5432/records", "postgresql://app:***@db.example:5432/records"},
                        Case{"postgres://app@db/records?password=s3cret&sslmode=require",
                             "postgres://app@db/records?password=***&sslmode=require"},
                        Case{"postgresql://db/records", "postgresql://db/records"},
                        Case{"mysql://app:s3cret@db/records", "mysql://app:***@db/records"}}) {
    EXPECT_EQ(server::redactDatabaseUrl(c.url), c.shown);
  }
  std::string error;
  EXPECT_EQ(server::makeRecordStore("mysql://app:s3cret@db/records", "/tmp", error), nullptr);
  EXPECT_THAT(error, HasSubstr("neither sqlite:FILE nor postgresql://"));
  EXPECT_THAT(error, ::testing::Not(HasSubstr("s3cret")));
  EXPECT_EQ(server::makeRecordStore("sqlite:", "/tmp", error), nullptr);
  EXPECT_NE(server::makeRecordStore("sqlite::memory:", "/tmp", error), nullptr);
}

TEST(RecordsServer, AServerThatCannotReachPostgresqlSaysSoWithoutThePassword) {
  // A loopback port that is ours but not listening: connections are refused.
  TempDir temp;
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sin;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&sin), &length), 0);
  std::string error;
  auto service = server::RecordsService::open(
      "postgresql://s3d:s3cret@127.0.0.1:" + std::to_string(ntohs(sin.sin_port)) + "/none?connect_timeout=5",
      temp.path(), error);
  ::close(held);
  EXPECT_EQ(service, nullptr);
  EXPECT_THAT(error, HasSubstr("PostgreSQL cannot be reached"));
  EXPECT_THAT(error, ::testing::Not(HasSubstr("s3cret")));
}

}  // namespace
}  // namespace s3d::testing
