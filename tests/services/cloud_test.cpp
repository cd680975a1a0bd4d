// Cloud player records: the bootstrap, store and load through CloudDB, the
// JSON tree behind it, the key paths it refuses and the database address.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backends/cloud/DatabaseUrl.h"
#include "backends/cloud/EmbeddedCloud.h"
#include "engine/records/KeyPath.h"
#include "engine/storage/Sqlite.h"
#include "platform/core/GameObject.h"
#include "platform/records/Json.h"
#include "services/CloudDB.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

class CloudTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // These events are static members of CloudDB and outlive each test. The handlers capture the
    // fixture, so TearDown must remove them under the same key, or a later test would call into a
    // destroyed object.
    CloudDB::OnCloudReadValue.subscribe(this, [this](CloudPlayerData d) { reads.push_back(std::move(d)); });
    CloudDB::OnCloudErr.subscribe(this, [this](std::string e) { errors.push_back(std::move(e)); });
  }
  void TearDown() override {
    // Done before the base class tears the services down, so nothing raised during that can still
    // reach the vectors.
    CloudDB::OnCloudReadValue.unsubscribe(this);
    CloudDB::OnCloudErr.unsubscribe(this);
    ServicesTest::TearDown();
  }
  // A CloudDB started with the address, run until its bootstrap has ended.
  CloudDB& startCloud(const std::string& url = "sqlite:cloud-records.db") {
    CloudDB& db = createObject("Cloud").addComponent<CloudDB>();
    // Subscribed before init so the event cannot be missed; the bootstrap answers in a later
    // frame, which the two frames below allow for.
    db.OnCloudInit.subscribe(this, [this] { ++inits; });
    db.init(url);
    run.frames(2);
    return db;
  }
  // Runs until the database's worker is idle and the load routines have looked.
  void settle() {
    // The order matters: draining completes the requests, and the load routines notice a finished
    // request only when a frame runs. Frames first would leave the results unseen.
    services->drain();
    run.frames(2);
  }
  CloudDatabase& database() { return *services->cloud().defaultDatabase(); }
  // What the database holds at a path, read directly.
  DataSnapshot read(const std::string& path) {
    // Bypasses CloudDB, so it shows what is stored even where CloudDB itself refuses to work. A
    // request that fails is reported and gives an empty snapshot; the ASSERT macros cannot be used
    // here, as they need a function returning void.
    auto pending = database().getReference(path).getValueAsync();
    services->drain();
    EXPECT_TRUE(pending.isCompleted());
    EXPECT_FALSE(pending.isFaulted()) << pending.error();
    return pending.result().value_or(DataSnapshot{});
  }
  // False both for a request that failed and for one that did not finish.
  bool write(const std::string& path, const std::string& json) {
    auto pending = database().getReference(path).setRawJsonValueAsync(json);
    services->drain();
    return pending.isCompleted() && !pending.isFaulted();
  }

  std::vector<CloudPlayerData> reads;
  std::vector<std::string> errors;
  int inits = 0;
};

CloudPlayerData sample() {
  // The name holds characters that need escaping, a non-ASCII letter and a final underscore, which
  // is also the separator between the level records below. As the record is itself stored as a
  // string, a quote in the name is escaped twice in the raw value.
  CommonData common{"Ann \"the quick\" \\ Émile_", 5, 380};
  std::string levels = toJson(UserLevelData{0, 3}) + "_" + toJson(UserLevelData{1, 4});
  return {toJson(common), levels};
}

TEST_F(CloudTest, AStoredRecordLoadsBackWithEqualStrings) {
  CloudDB& db = startCloud();
  EXPECT_EQ(inits, 1);
  const CloudPlayerData stored = sample();
  // The load is requested without waiting for the store, so the record comes back only if requests
  // are handled in the order they were made.
  db.StoreOnDB(stored, "User_g1");
  db.LoadServerData("User_g1");
  settle();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].cmData, stored.cmData);
  EXPECT_EQ(reads[0].userLvlData, stored.userLvlData);
  EXPECT_TRUE(errors.empty());
  // The node holds the record's two members as string children.
  EXPECT_EQ(read("User_g1/cmData").rawJsonValue,
            R"("{\"userName\":\"Ann \\\"the quick\\\" \\\\ Émile_\",\"userCurrentLevel\":5,\"userScore\":380}")");
}

TEST_F(CloudTest, ALoadOfAnEmptyPathRaisesOneValueNotFound) {
  CloudDB& db = startCloud();
  db.LoadServerData("User_nobody");
  settle();
  // A load routine that kept looking after its answer would raise the error again during these
  // frames.
  run.frames(10);
  EXPECT_EQ(errors, (std::vector<std::string>{"Value not found"}));
  EXPECT_TRUE(reads.empty());
}

TEST_F(CloudTest, TwoLoadsStartedInOneFrameEachRaiseOnce) {
  CloudDB& db = startCloud();
  db.StoreOnDB(sample(), "User_a");
  settle();
  // Two loads of a stored record and one of a missing path, all before a frame runs: three
  // requests must give exactly two reads and one error, so none may replace or swallow another.
  db.LoadServerData("User_a");
  db.LoadServerData("User_b");
  db.LoadServerData("User_a");
  settle();
  run.frames(10);
  EXPECT_EQ(reads.size(), 2u);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CloudTest, BeforeTheBootstrapStoresAndLoadsDoNothing) {
  CloudDB& db = createObject("Cloud").addComponent<CloudDB>();
  db.init("sqlite:cloud-records.db");  // its answer comes next frame
  // No frame has run since init, so CloudDB has not taken a database yet. The call must be dropped
  // rather than kept for later, which the direct read at the end confirms.
  db.StoreOnDB(sample(), "User_early");
  db.LoadServerData("User_early");
  settle();
  run.frames(10);
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(logs.contains("Orvek -- StoreOnDB--null"));
  EXPECT_FALSE(read("User_early").exists) << "nothing was stored";
}

TEST_F(CloudTest, ABootstrapErrorLeavesTheDatabaseUntaken) {
  EmbeddedServicesConfig config = testConfig();
  // The services are restarted with this flag before CloudDB is created, so its bootstrap meets
  // the error from the start.
  config.cloud.dependenciesMissing = true;
  startServices(config);
  CloudDB& db = startCloud();
  EXPECT_TRUE(logs.contains("Orvek-->Error"));
  EXPECT_EQ(inits, 0);
  db.StoreOnDB(sample(), "User_x");
  db.LoadServerData("User_x");
  settle();
  run.frames(10);
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(errors.empty());
  // This read goes to the service's own database, which still answers, so the absence shows that
  // CloudDB stored nothing.
  EXPECT_FALSE(read("User_x").exists);
}

TEST_F(CloudTest, AMissingMemberLoadsEmptyAndAValueOfAnotherFormRaisesNothing) {
  CloudDB& db = startCloud();
  // Three forms of node: a record without its second member, a record whose member is a number,
  // and a bare value with no members.
  ASSERT_TRUE(write("User_half", R"({"cmData":"only this"})"));
  ASSERT_TRUE(write("User_odd", R"({"cmData":5})"));
  ASSERT_TRUE(write("User_leaf", "42"));
  db.LoadServerData("User_half");
  db.LoadServerData("User_odd");
  db.LoadServerData("User_leaf");
  settle();
  run.frames(10);
  // Only the incomplete record counts as a read, with an empty string for what it lacks. The other
  // two loads raise neither event.
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].cmData, "only this");
  EXPECT_EQ(reads[0].userLvlData, "");
  EXPECT_TRUE(errors.empty()) << "a value that is not a record is an error, not a missing value";
}

TEST_F(CloudTest, RecordsOutliveTheServicesThatStoredThem) {
  startCloud().StoreOnDB(sample(), "User_kept");
  settle();
  // Removes the old CloudDB object before the services behind it are replaced. After that, only
  // the file in the data folder can carry the record over.
  Engine::get().reset();
  startServices(testConfig());
  startCloud().LoadServerData("User_kept");
  settle();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].cmData, sample().cmData);
  EXPECT_TRUE(std::filesystem::exists(dataDir / cloud::kDefaultDatabaseFile));
}

// Key paths from outside never reach a file or a query when they break the
// rules; requests with them fail with the reason.
TEST_F(CloudTest, BadKeyPathsAreRefusedWithoutTouchingTheDatabase) {
  // Covers empty segments, reserved characters, control characters, bytes that are not valid
  // UTF-8, and 800 bytes against a limit of 768. The path with a NUL needs its explicit length:
  // without it the string would end at "a", which is a good path.
  const std::vector<std::string> bad = {"",       "/User_a",  "User_a/",  "a//b",
                                        "a/../b", "a.b",      "a$b",      "a#b",
                                        "a[0]",   "a]",       "a\nb",     std::string("a\0b", 3),
                                        "a\x7f",  "\xff\xfe", "\xc0\xaf", std::string(800, 'k')};
  CloudDB& db = startCloud();
  for (const std::string& path : bad) {
    auto set = database().getReference(path).setRawJsonValueAsync(R"({"cmData":"x"})");
    auto get = database().getReference(path).getValueAsync();
    // Nothing is drained between the request and this check, so the refusal must be there as soon
    // as the call returns.
    EXPECT_TRUE(set.isFaulted()) << cloud::printablePath(path);
    EXPECT_TRUE(get.isFaulted()) << cloud::printablePath(path);
    // rfind limited to position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(set.error().rfind("invalid key path", 0), 0u) << set.error();
    db.StoreOnDB(sample(), path);
    db.LoadServerData(path);
  }
  settle();
  run.frames(10);
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(errors.empty());
  // The bootstrap alone does not create the file, so its absence shows that not one of the
  // requests above was carried out.
  EXPECT_FALSE(std::filesystem::exists(dataDir / cloud::kDefaultDatabaseFile)) << "no request reached the file";
}

TEST_F(CloudTest, GoodKeyPathsAreStoredLiterallyWhateverTheyLookLike) {
  startCloud();
  // One path holds SQL text and another the LIKE wildcards % and _. Both must be treated as plain
  // data.
  for (const std::string path : {"User_g1", "a/b/c", "Ünïcödé/名前", "x'); DROP TABLE nodes;--", "50%_off"}) {
    EXPECT_TRUE(write(path, "\"v\"")) << path;
    EXPECT_EQ(read(path).rawJsonValue, "\"v\"") << path;
  }
  EXPECT_EQ(read("User_g1").rawJsonValue, "\"v\"") << "the table survived";
  // Used as a LIKE pattern, "50%" would match the stored "50%_off".
  EXPECT_FALSE(read("50%").exists) << "no pattern matching in lookups";
  // "User" is a prefix of "User_g1" but not its parent: a node's children begin after a slash.
  EXPECT_FALSE(read("User").exists);
}

TEST_F(CloudTest, TheTreeAnswersForWholeNodesAndTheirParts) {
  startCloud();
  ASSERT_TRUE(write("a/b", R"({"d":{"e":"f"},"c":1})"));
  // Only a/b was written, yet reading its parent builds an object around it. Members come back
  // sorted by name, so c precedes d although it was written after it.
  EXPECT_EQ(read("a").rawJsonValue, R"({"b":{"c":1,"d":{"e":"f"}}})");
  EXPECT_EQ(read("a/b/d/e").rawJsonValue, R"("f")");
  EXPECT_EQ(read("a/b/d/e").key, "e");

  ASSERT_TRUE(write("a/b/c", "2"));
  EXPECT_EQ(read("a/b").rawJsonValue, R"({"c":2,"d":{"e":"f"}})") << "a child replaced, its siblings kept";

  // Writing a value removes everything below the node; if the old rows stayed, a/b would still be
  // found.
  ASSERT_TRUE(write("a", R"("leaf")"));
  EXPECT_FALSE(read("a/b").exists) << "a value replaces the whole node";
  ASSERT_TRUE(write("a/x", "[1,2]"));
  EXPECT_EQ(read("a").rawJsonValue, R"({"x":[1,2]})") << "a leaf becomes an object when written below";

  ASSERT_TRUE(write("a", "null"));
  EXPECT_FALSE(read("a").exists) << "null removes";

  // Member names become path segments, so a dot is refused here just as it is in a path. The check
  // on n below shows that neither refused write left a part behind.
  EXPECT_FALSE(write("n", R"({"bad.key":1})")) << "member names must be keys";
  EXPECT_FALSE(write("n", "{not json"));
  EXPECT_FALSE(read("n").exists);
}

TEST(CloudAddress, FileAndSqliteAddressesNameFilesAndOthersAreRefused) {
  const std::filesystem::path data = "/data/dir";
  struct Case {
    const char* url;
    bool usable;
    bool memory;
    const char* file;
  };
  // The scheme is matched whatever its case, relative names are joined to the data folder, and
  // %-escapes are decoded. Refused are other schemes, a host other than localhost, a query, an
  // encoded NUL and a broken escape.
  const Case cases[] = {
      {"", true, false, "/data/dir/cloud-records.db"},
      {"sqlite:cloud.db", true, false, "/data/dir/cloud.db"},
      {"SQLite:sub/cloud.db", true, false, "/data/dir/sub/cloud.db"},
      {"sqlite:/var/tmp/c.db", true, false, "/var/tmp/c.db"},
      {"sqlite:///var/tmp/c.db", true, false, "/var/tmp/c.db"},
      {"sqlite::memory:", true, true, ""},
      {"file:///var/tmp/a%20b.db", true, false, "/var/tmp/a b.db"},
      {"file://localhost/var/tmp/c.db", true, false, "/var/tmp/c.db"},
      {"file:rel.db", true, false, "/data/dir/rel.db"},
      {"https://db.example.org/", false, false, ""},
      {"http://localhost:9000", false, false, ""},
      {"file://elsewhere/c.db", false, false, ""},
      {"file:c.db?mode=memory", false, false, ""},
      {"file:///c%00.db", false, false, ""},
      {"file:///c%zz.db", false, false, ""},
      {"sqlite:", false, false, ""},
      {"ftp:c.db", false, false, ""},
  };
  for (const Case& c : cases) {
    cloud::DatabaseLocation l = cloud::resolveDatabaseUrl(c.url, data);
    EXPECT_EQ(l.usable, c.usable) << c.url;
    // Compared for refused addresses too, so they must not report an in-memory database.
    EXPECT_EQ(l.inMemory, c.memory) << c.url;
    if (c.usable && !c.memory) {
      EXPECT_EQ(l.file, std::filesystem::path(c.file)) << c.url;
    }
    if (!c.usable) {
      EXPECT_FALSE(l.error.empty()) << c.url;
    }
  }
  // Without a data folder a relative name has nothing to be joined to, while the empty address,
  // otherwise the default file, falls back to memory.
  EXPECT_FALSE(cloud::resolveDatabaseUrl("sqlite:rel.db", {}).usable) << "relative, with no data folder";
  EXPECT_TRUE(cloud::resolveDatabaseUrl("", {}).inMemory);
}

TEST(CloudAddress, RelativePathsStayInsideTheDataFolderAndOffTheProgramsFiles) {
  const std::filesystem::path data = "/data/dir";
  struct Case {
    const char* url;
    const char* file;   // where it leads when usable, else nullptr
    const char* error;  // part of the refusal
  };
  // The rules apply to the decoded and normalised path: %2e%2e counts as "..", and sub/../ok.db
  // becomes ok.db and stays inside, while sub/../../x.db ends one level above. The program's own
  // names also cover files derived from them, such as -journal and .corrupt, and absolute paths
  // that lead back into the data folder.
  const Case cases[] = {
      {"sqlite:../escape.db", nullptr, "leads out of the data folder"},
      {"file:%2e%2e/x.db", nullptr, "leads out of the data folder"},
      {"sqlite:%2E%2E/x.db", nullptr, "leads out of the data folder"},
      {"sqlite:sub/../../x.db", nullptr, "leads out of the data folder"},
      {"sqlite:sub/../ok.db", "/data/dir/ok.db", nullptr},
      {"sqlite:a%20b.db", "/data/dir/a b.db", nullptr},
      {"sqlite:cloud-records.db", "/data/dir/cloud-records.db", nullptr},
      {"sqlite:settings.db", nullptr, "names the program's own 'settings.db'"},
      {"sqlite:./settings.db", nullptr, "names the program's own 'settings.db'"},
      {"file:settings%2edb", nullptr, "names the program's own 'settings.db'"},
      {"sqlite:settings.db-journal", nullptr, "names the program's own 'settings.db'"},
      {"sqlite:settings.db.corrupt", nullptr, "names the program's own 'settings.db'"},
      {"sqlite:game-services.db", nullptr, "names the program's own 'game-services.db'"},
      {"sqlite:analytics.jsonl", nullptr, "names the program's own 'analytics.jsonl'"},
      {"sqlite:server-sign-in.json", nullptr, "names the program's own 'server-sign-in.json'"},
      {"sqlite:push-token", nullptr, "names the program's own 'push-token'"},
      {"sqlite:push-inbox/m.db", nullptr, "names the program's own 'push-inbox'"},
      {"sqlite:/data/dir/settings.db", nullptr, "names the program's own 'settings.db'"},
      {"file:///data/dir/../dir/game-services.db", nullptr, "names the program's own 'game-services.db'"},
      // Absolute paths elsewhere are the user's explicit choice.
      {"sqlite:/elsewhere/settings.db", "/elsewhere/settings.db", nullptr},
      {"sqlite:/data/escape/../../x.db", "/x.db", nullptr},
      {"sqlite:.", nullptr, "names no file"},
      {"sqlite:sub/", nullptr, "names a folder"},
      {"sqlite:50%.db", nullptr, "broken %-escape"},
  };
  for (const Case& c : cases) {
    cloud::DatabaseLocation l = cloud::resolveDatabaseUrl(c.url, data);
    // A row with a file expects success and a row with an error expects refusal, so each row fills
    // exactly one of the two.
    EXPECT_EQ(l.usable, c.file != nullptr) << c.url << ": " << l.error;
    if (c.file != nullptr) {
      EXPECT_EQ(l.file, std::filesystem::path(c.file)) << c.url;
    } else {
      EXPECT_NE(l.error.find(c.error), std::string::npos) << c.url << ": " << l.error;
      // The message must quote the address as it was given, with its escapes, and not the decoded
      // path.
      EXPECT_NE(l.error.find(c.url), std::string::npos) << "the refusal names the address: " << l.error;
    }
  }
}

TEST_F(CloudTest, AKeyPathOfTheMaximumLengthIsTheLongestTaken) {
  startCloud();
  // Segments of 9 bytes and a slash, then filled up to the exact limit.
  std::string longest;
  while (longest.size() + 10 <= cloud::kMaxKeyPathBytes) longest += "segment12/";
  // With the limit at 768, the loop stops at 76 segments, or 760 bytes, and this adds 8 more. The
  // fill also keeps the path from ending in a slash, which would be refused.
  longest += std::string(cloud::kMaxKeyPathBytes - longest.size(), 'k');
  ASSERT_EQ(longest.size(), cloud::kMaxKeyPathBytes);
  std::string why;
  EXPECT_TRUE(cloud::validateKeyPath(longest, nullptr, &why)) << why;
  EXPECT_TRUE(write(longest, "\"at the limit\""));
  EXPECT_EQ(read(longest).rawJsonValue, "\"at the limit\"");

  // At 769 bytes this is one too many. Were it cut to the limit instead of refused, the write
  // below would land on the longest path, which the last check rules out.
  const std::string tooLong = longest + "k";
  EXPECT_FALSE(cloud::validateKeyPath(tooLong, nullptr, &why));
  EXPECT_EQ(why, "longer than 768 bytes");
  auto set = database().getReference(tooLong).setRawJsonValueAsync("\"past it\"");
  EXPECT_TRUE(set.isFaulted());
  EXPECT_EQ(set.error(), "invalid key path: longer than 768 bytes");
  EXPECT_EQ(read(longest).rawJsonValue, "\"at the limit\"") << "the neighbour is intact";
}

TEST_F(CloudTest, AValueOverTheJsonLimitsIsRefusedAndNothingElseChanges) {
  startCloud();
  ASSERT_TRUE(write("User_keep", R"({"cmData":"kept"})"));
  // The brackets balance, so this is well-formed JSON of 64,000 bytes and only its depth is wrong.
  std::string deep(32000, '[');
  deep += std::string(32000, ']');
  // Built by appending: g++ 12 at -O3 warns falsely on "literal" + string.
  std::string unclosed = "{\"a\":";
  unclosed.append(70000, '{');
  std::string large = "\"";
  // The content alone fills the limit, so the two quotes take the text 2 bytes over it.
  large.append(records::kMaxJsonTextBytes, 'x');
  large += '"';
  const std::string values[] = {deep, unclosed, large};
  for (const std::string& value : values) {
    // Cleared for each value, so a message left by the previous one cannot satisfy the check.
    logs.clear();
    EXPECT_FALSE(write("User_deep", value));
    EXPECT_TRUE(logs.contains("write to 'User_deep' failed: the value is unreadable: refused:"));
  }
  EXPECT_FALSE(read("User_deep").exists);
  EXPECT_EQ(read("User_keep").rawJsonValue, R"({"cmData":"kept"})");
}

TEST_F(CloudTest, ADamagedRecordsFileIsKeptAsideAndAFreshOneStarted) {
  const std::filesystem::path file = dataDir / cloud::kDefaultDatabaseFile;
  {
    std::ofstream out(file, std::ios::binary);
    // These bytes lack the header of an SQLite file, so the file cannot be opened as a database.
    // One repeated letter makes it easy to check below that the copy set aside is unchanged.
    out << std::string(3000, 'C');
  }
  CloudDB& db = startCloud();
  db.StoreOnDB(sample(), "User_new");
  db.LoadServerData("User_new");
  settle();
  // Both the store and the load go to this database, but the damage is reported once, as the fresh
  // file takes over from then on.
  EXPECT_EQ(logs.count("cloud database: '" + file.string() + "' was damaged"), 1);
  std::ifstream kept(dataDir / "cloud-records.db.corrupt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
            std::string(3000, 'C'));
  ASSERT_EQ(reads.size(), 1u) << "the fresh file takes records at once";
  EXPECT_EQ(reads[0].cmData, sample().cmData);
}

TEST_F(CloudTest, ARefusedAddressMakesEveryRequestFail) {
  CloudDB& db = startCloud("https://db.example.org/");
  EXPECT_TRUE(logs.contains("is not a file: or sqlite: address"));
  // CloudDB passes the requests on, but each one fails. The failure must not appear as "Value not
  // found", which would tell the game that the player has no record.
  db.StoreOnDB(sample(), "User_x");
  db.LoadServerData("User_x");
  settle();
  run.frames(10);
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(errors.empty()) << "a failed request is not a missing value";
  EXPECT_FALSE(std::filesystem::exists(dataDir / cloud::kDefaultDatabaseFile));
}

TEST_F(CloudTest, TheAddressChoosesTheFile) {
  // The folder in the address does not exist yet in the data folder, so storing the record has to
  // create it along with the file.
  startCloud("sqlite:elsewhere/records.db").StoreOnDB(sample(), "User_f");
  settle();
  const std::filesystem::path file = dataDir / "elsewhere/records.db";
  ASSERT_TRUE(std::filesystem::exists(file));
  sqlite::Database check;
  ASSERT_TRUE(check.open(file));
  // Each member of a record is a row of its own, here User_f/cmData and User_f/userLvlData, hence
  // the count of 2.
  auto count = check.prepare("SELECT count(*) FROM nodes WHERE path LIKE 'User_f/%'");
  EXPECT_EQ(sqlite::queryInt64(count), 2);
}

}  // namespace
}  // namespace s3d
