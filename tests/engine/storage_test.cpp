// Stored settings (has/get/set/delete over SQLite, the in-memory fallback),
// the SQLite wrapper under them, and the choice of the data folder.
#include "engine/log/LogCapture.h"
#include "engine/storage/DataDir.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/Sqlite.h"
#include "platform/storage/StoredSettings.h"

#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace s3d {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

// Every case leaves the process's settings closed, whichever order they run in.
class StoredSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage::closeStoredSettings();
    ASSERT_FALSE(dir.path().empty());
  }
  // This runs before dir is destroyed, so the store lets go of its file while the folder is still
  // owned by the test.
  void TearDown() override { storage::closeStoredSettings(); }
  TempDir dir;
};

// ------------------------------------------------------------- the wrapper

TEST(SqliteWrapper, BindsStepsAndReadsColumns) {
  sqlite::Database db;
  ASSERT_TRUE(db.open(":memory:"));
  ASSERT_TRUE(db.exec("CREATE TABLE t (s TEXT, i INTEGER, d REAL, b BLOB)"));
  sqlite::Statement insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
  ASSERT_TRUE(insert.valid());
  // The zero byte would cut the blob short if it were ever handled as a C string.
  std::vector<std::byte> blob{std::byte{0}, std::byte{1}, std::byte{255}};
  EXPECT_TRUE(insert.bindText(1, "it's \"text\""));
  // This is -(2^53 + 1), which a double cannot hold. If the value passed through a double on its
  // way in or out, it would come back as -9007199254740992.
  EXPECT_TRUE(insert.bindInt64(2, -9007199254740993LL));
  EXPECT_TRUE(insert.bindDouble(3, 2.5));
  EXPECT_TRUE(insert.bindBlob(4, blob));
  EXPECT_TRUE(insert.run());
  EXPECT_EQ(db.changes(), 1);
  // SQLite refuses new bindings on a statement that has been stepped until it is reset, and reset
  // alone keeps the old values. Clearing them as well makes parameters 2 to 4 NULL in the second
  // row, although only the first is bound again.
  insert.reset();
  insert.clearBindings();
  EXPECT_TRUE(insert.bindNull(1));
  EXPECT_TRUE(insert.run());

  sqlite::Statement select = db.prepare("SELECT s, i, d, b FROM t ORDER BY rowid");
  ASSERT_EQ(select.step(), sqlite::StepResult::Row);
  EXPECT_EQ(select.columnCount(), 4);
  EXPECT_EQ(select.columnName(1), "i");
  EXPECT_EQ(select.columnText(0), "it's \"text\"");
  EXPECT_EQ(select.columnInt64(1), -9007199254740993LL);
  EXPECT_DOUBLE_EQ(select.columnDouble(2), 2.5);
  EXPECT_EQ(select.columnBlob(3), blob);
  ASSERT_EQ(select.step(), sqlite::StepResult::Row);
  EXPECT_TRUE(select.columnIsNull(0));
  // A NULL column reads as empty text or 0, so columnIsNull is what tells it apart from a stored
  // empty value.
  EXPECT_EQ(select.columnText(0), "");
  EXPECT_EQ(select.columnInt64(1), 0);
  EXPECT_EQ(select.step(), sqlite::StepResult::Done);
}

TEST(SqliteWrapper, NamedParametersAndOneValueQueries) {
  sqlite::Database db;
  ASSERT_TRUE(db.open(":memory:"));
  sqlite::Statement query = db.prepare("SELECT :a || '-' || :b");
  ASSERT_TRUE(query);
  EXPECT_EQ(query.parameterIndex(":a"), 1);
  EXPECT_EQ(query.parameterIndex(":b"), 2);
  // SQLite numbers parameters from 1, which leaves 0 free to mean that the name does not occur.
  EXPECT_EQ(query.parameterIndex(":missing"), 0);
  query.bindText(1, "x");
  query.bindText(2, "y");
  EXPECT_EQ(sqlite::queryText(query), "x-y");
  sqlite::Statement count = db.prepare("SELECT 40 + 2");
  EXPECT_EQ(sqlite::queryInt64(count), 42);
  sqlite::Statement none = db.prepare("SELECT 1 WHERE 0");
  // A query without rows gives nullopt, so callers can tell it from a row that holds empty text.
  EXPECT_EQ(sqlite::queryText(none), std::nullopt);
}

TEST(SqliteWrapper, FailuresAreReturnedAndLogged) {
  log::LogCapture capture;
  sqlite::Database db;
  EXPECT_FALSE(db.exec("SELECT 1"));  // not open
  EXPECT_FALSE(db.prepare("SELECT 1").valid());
  ASSERT_TRUE(db.open(":memory:"));
  // Clearing the capture drops the lines from the failures above, so the message checked next can
  // only come from the misspelled statement.
  capture.clear();
  EXPECT_FALSE(db.prepare("SELEKT 1").valid());
  EXPECT_TRUE(capture.contains("sqlite: prepare failed"));
  // A second statement hidden after the first is refused, not ignored.
  EXPECT_FALSE(db.prepare("SELECT 1; DROP TABLE x").valid());
  // Blank text after the semicolon is accepted, so the check for a second statement has to look at
  // what follows and not just at whether something does.
  EXPECT_TRUE(db.prepare("SELECT 1;  \n").valid());
  ASSERT_TRUE(db.exec("CREATE TABLE u (k TEXT PRIMARY KEY)"));
  sqlite::Statement insert = db.prepare("INSERT INTO u VALUES ('a')");
  EXPECT_TRUE(insert.run());
  // The reset lets the same prepared INSERT execute again; its second 'a' then collides with the
  // primary key.
  insert.reset();
  capture.clear();
  EXPECT_FALSE(insert.run());  // unique constraint
  EXPECT_TRUE(capture.contains("UNIQUE"));
  EXPECT_FALSE(db.lastError().empty());
  // A default-constructed statement has no SQL behind it, and stepping it reports an error instead
  // of crashing.
  sqlite::Statement empty;
  EXPECT_EQ(empty.step(), sqlite::StepResult::Error);
}

TEST(SqliteWrapper, OpeningAFileInAMissingFolderFails) {
  log::LogCapture capture;
  sqlite::Database db;
  // SQLite creates a missing file but not a missing folder, so this open cannot succeed.
  EXPECT_FALSE(db.open("/nonexistent-s3d-folder/sub/x.db"));
  EXPECT_FALSE(db.isOpen());
  EXPECT_TRUE(capture.contains("sqlite: open of"));
}

TEST(SqliteWrapper, TransactionRollsBackUnlessCommitted) {
  sqlite::Database db;
  ASSERT_TRUE(db.open(":memory:"));
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)"));
  {
    // Leaving the block without commit() makes the destructor roll back, so the inserted 1 is gone
    // and the count below is 0.
    sqlite::Transaction transaction(db);
    ASSERT_TRUE(transaction.active());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES (1)"));
  }
  EXPECT_FALSE(db.inTransaction());
  sqlite::Statement count = db.prepare("SELECT count(*) FROM t");
  EXPECT_EQ(sqlite::queryInt64(count), 0);
  {
    sqlite::Transaction transaction(db);
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES (2)"));
    EXPECT_TRUE(transaction.commit());
  }
  // The same prepared count runs a second time and must see the new row, so queryInt64 has to
  // leave a statement ready for reuse.
  EXPECT_EQ(sqlite::queryInt64(count), 1);
}

TEST(SqliteWrapper, MovedDatabaseKeepsItsConnection) {
  sqlite::Database a;
  ASSERT_TRUE(a.open(":memory:"));
  ASSERT_TRUE(a.exec("CREATE TABLE t (v)"));
  sqlite::Database b = std::move(a);
  EXPECT_FALSE(a.isOpen());  // NOLINT(bugprone-use-after-move): moved-from is closed by contract
  // An in-memory database lives only as long as its connection. Finding table t through b
  // therefore shows that the connection itself moved and was not opened anew.
  EXPECT_TRUE(b.exec("INSERT INTO t VALUES (1)"));
}

// ---------------------------------------------------------- stored settings

TEST_F(StoredSettingsTest, HasGetSetDelete) {
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  EXPECT_TRUE(storage::storedSettingsPersistent());
  EXPECT_EQ(storage::storedSettingsFile(), dir.path() / "settings.db");

  EXPECT_FALSE(StoredSettings::has("Brannock_Data"));
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), "");
  EXPECT_EQ(StoredSettings::getString("Brannock_Data", "fallback"), "fallback");

  EXPECT_TRUE(StoredSettings::setString("Brannock_Data", "one"));
  EXPECT_TRUE(StoredSettings::has("Brannock_Data"));
  EXPECT_EQ(StoredSettings::getString("Brannock_Data", "fallback"), "one");

  EXPECT_TRUE(StoredSettings::setString("Brannock_Data", "two"));  // replaces
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), "two");

  EXPECT_TRUE(StoredSettings::deleteKey("Brannock_Data"));
  EXPECT_FALSE(StoredSettings::has("Brannock_Data"));
  EXPECT_EQ(StoredSettings::getString("Brannock_Data", "gone"), "gone");
  EXPECT_TRUE(StoredSettings::deleteKey("Brannock_Data"));  // absent: still fine
}

TEST_F(StoredSettingsTest, AnEmptyValueIsStillAValue) {
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  EXPECT_TRUE(StoredSettings::setString("k", ""));
  EXPECT_TRUE(StoredSettings::has("k"));
  // Whether the fallback is used depends on the key being absent, not on the value being empty.
  EXPECT_EQ(StoredSettings::getString("k", "fallback"), "");
}

TEST_F(StoredSettingsTest, ArbitraryKeysAndValuesSurviveAReopen) {
  // The keys and values try SQL quoting, wildcards, multi-byte text, control characters, an empty
  // key and a value of 100000 characters. They are all written before the first is read back, so a
  // key that overwrote another would be noticed.
  const std::map<std::string, std::string> cases = {
      {"plain", "value"},
      {"quote's \"key\"", "it's a \"quoted\" value"},
      {"'; DROP TABLE settings; --", "'); DELETE FROM settings; --"},
      {"%_*?[]", "\\ backslash \\\\ and % _"},
      {"ünïcødé ключ 鍵 🐍", "значение 値 ✓ 🎲"},
      {"line\nbreak\ttab", "multi\nline\r\nvalue"},
      {"", "the empty key"},
      {"long", std::string(100000, 'x')},
      {"<?xml?>", "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<GameData />"},
  };
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  for (const auto& [key, value] : cases) EXPECT_TRUE(StoredSettings::setString(key, value)) << key;
  for (const auto& [key, value] : cases) EXPECT_EQ(StoredSettings::getString(key), value) << key;

  storage::closeStoredSettings();
  EXPECT_FALSE(StoredSettings::has("plain"));  // closed: a fresh memory store
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(StoredSettings::has(key)) << key;
    EXPECT_EQ(StoredSettings::getString(key), value) << key;
  }
  // The table survived the injection attempts, and near-miss keys stay apart.
  EXPECT_FALSE(StoredSettings::has("PLAIN"));
  EXPECT_FALSE(StoredSettings::has("plain "));
  EXPECT_FALSE(StoredSettings::has("%"));
}

TEST_F(StoredSettingsTest, AWriteIsOnDiskWhenItReturns) {
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  ASSERT_TRUE(StoredSettings::setString("durable", "yes"));
  // A second connection, as another process would see the file.
  sqlite::Database other;
  ASSERT_TRUE(other.open(dir.path() / "settings.db", {.readOnly = true}));
  sqlite::Statement read = other.prepare("SELECT value FROM settings WHERE key = 'durable'");
  EXPECT_EQ(sqlite::queryText(read), "yes");
  // The delete goes through the settings' own connection while the reader stays open. The same
  // prepared query runs again afterwards and must find no row, so a delete is visible to others on
  // return just as a write is.
  ASSERT_TRUE(StoredSettings::deleteKey("durable"));
  EXPECT_EQ(sqlite::queryText(read), std::nullopt);
}

TEST_F(StoredSettingsTest, TheDataFolderIsCreatedWithItsParents) {
  fs::path nested = dir.path() / "a" / "b" / "c";
  ASSERT_TRUE(storage::openStoredSettings(nested));
  EXPECT_TRUE(StoredSettings::setString("k", "v"));
  EXPECT_TRUE(fs::is_regular_file(nested / "settings.db"));
}

TEST_F(StoredSettingsTest, AFolderThatCannotBeMadeFallsBackToMemory) {
  fs::path file = dir.path() / "a-file";
  std::ofstream(file) << "not a folder";
  log::LogCapture capture;
  // A path below a regular file cannot become a folder whatever rights the user has, so this
  // failure does not depend on who runs the test.
  EXPECT_FALSE(storage::openStoredSettings(file / "data"));
  EXPECT_TRUE(capture.contains("stored settings:"));
  EXPECT_TRUE(capture.contains("in memory"));
  EXPECT_FALSE(storage::storedSettingsPersistent());
  EXPECT_EQ(storage::storedSettingsFile(), fs::path());

  // Scripts carry on: the values live for the run; writes say they are not durable.
  EXPECT_FALSE(StoredSettings::setString("k", "v"));
  EXPECT_TRUE(StoredSettings::has("k"));
  EXPECT_EQ(StoredSettings::getString("k"), "v");
  // The delete does take effect, as the next line shows. False means only that the change did not
  // reach a file, just as for setString above.
  EXPECT_FALSE(StoredSettings::deleteKey("k"));
  EXPECT_FALSE(StoredSettings::has("k"));
  // The failure was the one line about memory; use does not repeat it.
  EXPECT_EQ(capture.count("in memory"), 1);
}

TEST_F(StoredSettingsTest, WithNothingOpenedSettingsLiveInMemoryWithOneLogLine) {
  log::LogCapture capture;
  // The first use with nothing open brings up the memory store and its one log line. The three
  // calls after it work on the same store and must add no further line.
  EXPECT_FALSE(StoredSettings::has("k"));
  EXPECT_FALSE(StoredSettings::setString("k", "v"));
  EXPECT_EQ(StoredSettings::getString("k"), "v");
  EXPECT_EQ(StoredSettings::getString("other", "fallback"), "fallback");
  EXPECT_EQ(capture.count("kept in memory"), 1);
}

TEST_F(StoredSettingsTest, OpeningAFileDropsTheMemoryValues) {
  EXPECT_FALSE(StoredSettings::setString("early", "v"));
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  // Values written before the open are not carried over into the file, so a caller that needs them
  // kept has to open the store first.
  EXPECT_FALSE(StoredSettings::has("early"));
}

// ------------------------------------------------- damaged and special files

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reading in binary mode keeps the bytes exact for the comparisons below. A file that cannot be
  // opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A real settings file holding enough rows to span several pages.
std::string healthySettingsFile(const fs::path& dir) {
  storage::closeStoredSettings();
  TempDir scratch;
  EXPECT_TRUE(storage::openStoredSettings(scratch.path()));
  // 200 values of 100 characters make more than 20000 bytes, comfortably above the 3 * 4096 =
  // 12288 that the caller asserts.
  for (int i = 0; i < 200; ++i) StoredSettings::setString(fmt::format("key{}", i), std::string(100, 'v'));
  // The store is closed before the file is read, so the copy is not taken under an open
  // connection. The settings are shared by the whole process, so this also leaves none open for
  // the caller.
  storage::closeStoredSettings();
  (void)dir;
  return readFile(scratch.path() / "settings.db");
}

TEST_F(StoredSettingsTest, ADamagedFileIsMovedAsideOnceAndAFreshOneStarted) {
  const std::string healthy = healthySettingsFile(dir.path());
  ASSERT_GT(healthy.size(), 3 * 4096u);
  std::string overwritten = healthy;
  // The first 4096 bytes, which include SQLite's header, stay healthy and everything after them is
  // overwritten. A check that looked at the header alone would take this file for a good one.
  for (std::size_t i = 4096; i < overwritten.size(); ++i) overwritten[i] = static_cast<char>(0xA5);
  struct Case {
    const char* what;
    std::string bytes;
    bool earlierSetAside;  // a file from an earlier repair is already there
    bool journal;          // the damaged file has a journal beside it
  };
  // The cases cover a wrong header, a good header before ruined content, and a header with nothing
  // behind it. The flags add a leftover set-aside file or a journal to one case each.
  const std::vector<Case> cases = {
      {"not a database", std::string(4096, 'G'), false, false},
      {"its pages overwritten", overwritten, false, true},
      {"a header only", healthy.substr(0, 100), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const fs::path file = folder.path() / "settings.db";
    writeFile(file, c.bytes);
    if (c.earlierSetAside) writeFile(folder.path() / "settings.db.corrupt", "earlier");
    if (c.journal) writeFile(folder.path() / "settings.db-journal", "journal of the damaged file");
    // A name that is already taken is never reused: with settings.db.corrupt present, the damaged
    // file has to go to settings.db.corrupt.2.
    const fs::path aside = folder.path() / (c.earlierSetAside ? "settings.db.corrupt.2" : "settings.db.corrupt");

    log::LogCapture capture;
    ASSERT_TRUE(storage::openStoredSettings(folder.path()));
    EXPECT_TRUE(storage::storedSettingsPersistent());
    EXPECT_EQ(capture.count("was damaged"), 1);
    EXPECT_TRUE(capture.contains("it is kept as '" + aside.string() + "'"));
    // Kept byte for byte, an earlier one untouched, the journal with it.
    EXPECT_EQ(readFile(aside), c.bytes);
    if (c.earlierSetAside) {
      EXPECT_EQ(readFile(folder.path() / "settings.db.corrupt"), "earlier");
    }
    // SQLite may already have dropped a journal it found not hot; either
    // way none is left to be played back into the fresh file.
    if (c.journal) {
      EXPECT_FALSE(fs::exists(folder.path() / "settings.db-journal"));
    }
    // The fresh file works and is said once: the next start is quiet.
    EXPECT_TRUE(StoredSettings::setString("after", "repair"));
    storage::closeStoredSettings();
    capture.clear();
    // Opening again shows that the replacement passes the same damage check, so a repair does not
    // repeat at every start.
    ASSERT_TRUE(storage::openStoredSettings(folder.path()));
    EXPECT_EQ(StoredSettings::getString("after"), "repair");
    EXPECT_FALSE(capture.contains("was damaged"));
    storage::closeStoredSettings();
  }
}

TEST_F(StoredSettingsTest, SpecialFilesInPlaceOfTheSettingsFileAreRefusedAtOnce) {
  struct Case {
    const char* what;
    // The makers return nothing because ASSERT_EQ, used in the FIFO case, returns from the
    // function around it without a value.
    std::function<void(const fs::path&)> make;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
      // Opening a FIFO to read the header would block the start for ever.
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "is a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const fs::path file = folder.path() / "settings.db";
    c.make(file);
    log::LogCapture capture;
    EXPECT_FALSE(storage::openStoredSettings(folder.path()));
    EXPECT_TRUE(capture.contains(c.message));
    EXPECT_TRUE(capture.contains("kept in memory for this run"));
    // The settings carry on in memory; the thing in the way is left as it was.
    EXPECT_FALSE(StoredSettings::setString("k", "v"));
    EXPECT_EQ(StoredSettings::lastWriteError(), "no settings file is open");
    EXPECT_EQ(StoredSettings::getString("k"), "v");
    // symlink_status looks at the link itself, so the check holds for the link whatever it points
    // to. Together with the next line it shows that the obstacle was neither removed nor set aside
    // as a damaged database.
    EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(folder.path() / "settings.db.corrupt"));
    storage::closeStoredSettings();
  }
}

TEST_F(StoredSettingsTest, ReadOnlyAndFullFileSystemsFailWritesAndKeepEveryValue) {
  struct Case {
    const char* what;
    // The two callbacks come as a pair: spoil brings the fault about while the store is closed,
    // and mend undoes it so that the last part of the case can write again.
    std::function<bool(testing::SmallFileSystem&)> spoil;
    std::function<bool(testing::SmallFileSystem&)> mend;
    const char* reason;  // in lastWriteError
    const char* openLine;
  };
  const std::vector<Case> cases = {
      {"read-only", [](testing::SmallFileSystem& f) { return f.setReadOnly(true); },
       [](testing::SmallFileSystem& f) { return f.setReadOnly(false); }, "readonly database", "is read-only"},
      {"full",
       [](testing::SmallFileSystem& f) {
         f.fill();
         return true;
       },
       [](testing::SmallFileSystem& f) {
         f.free();
         return true;
       },
       "disk is full", "using"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SmallFileSystem small(256 * 1024);
    // The skip leaves the whole test and not just this case, since neither case can run without a
    // small file system.
    if (!small.available()) GTEST_SKIP() << "no size-limited file system: " << small.whyNot();
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    ASSERT_TRUE(StoredSettings::setString("a", "1"));
    ASSERT_TRUE(StoredSettings::setString("b", "2"));
    storage::closeStoredSettings();
    ASSERT_TRUE(c.spoil(small));

    log::LogCapture capture;
    // Opening must still succeed, because the stored values can be read even where nothing can be
    // written. Only the read-only case announces itself in the log; the full one looks like a
    // normal open until a write fails.
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    EXPECT_TRUE(capture.contains(c.openLine));
    // 2000 characters need more room than the single one they replace, which gives the full file
    // system something to run out of.
    EXPECT_FALSE(StoredSettings::setString("a", std::string(2000, 'x')));
    EXPECT_NE(StoredSettings::lastWriteError().find(c.reason), std::string::npos) << StoredSettings::lastWriteError();
    EXPECT_FALSE(StoredSettings::setString("new", std::string(2000, 'x')));
    // Here a failed write leaves the old value in place, unlike in the memory fallback, where
    // setString returns false and the new value is still readable. What scripts read stays equal
    // to what the file holds.
    EXPECT_EQ(StoredSettings::getString("a"), "1");
    EXPECT_EQ(StoredSettings::getString("b"), "2");
    EXPECT_FALSE(StoredSettings::has("new"));

    storage::closeStoredSettings();
    ASSERT_TRUE(c.mend(small));
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    EXPECT_EQ(StoredSettings::getString("a"), "1");
    EXPECT_EQ(StoredSettings::getString("b"), "2");
    EXPECT_TRUE(StoredSettings::setString("new", "later"));
    // A write that succeeds clears the earlier reason, so lastWriteError describes the latest
    // write and not some past failure.
    EXPECT_EQ(StoredSettings::lastWriteError(), "");
    storage::closeStoredSettings();
  }
}

TEST_F(StoredSettingsTest, ACommitWaitsForTheDisk) {
  // -1 lies outside SQLite's own levels of 0 to 3, so having no file cannot be confused with level
  // 0, which is OFF.
  EXPECT_EQ(storage::storedSettingsSynchronous(), -1) << "no file open";
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  // 2 is FULL: the journal and the file are synced before a commit returns.
  EXPECT_GE(storage::storedSettingsSynchronous(), 2);
}

// Runs `child` in `count` forked processes released together; answers their
// exit statuses. Call before this process starts any thread.
std::vector<int> inProcesses(int count, const std::function<bool(int)>& child) {
  // The pipe is a starting gate to which nothing is ever written. A child's read returns at end of
  // file, and that comes only when every copy of the write end is closed, which is why each child
  // first closes the one it inherited.
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it never returns into the test, runs no destructors on
    // its copies of the parent's objects and does not flush output buffers inherited from the
    // parent. Only its exit status reaches the parent.
    if (pid == 0) {
      ::close(gate[1]);
      char go = 0;
      (void)!::read(gate[0], &go, 1);  // returns when the parent closes its end
      ::_exit(child(i) ? 0 : 1);
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    // 0 means the child answered true and 1 that it answered false. A child killed by a signal
    // gives 128 plus the signal number, so a segmentation fault, signal 11, shows up as 139.
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

TEST_F(StoredSettingsTest, ProcessesStartingTogetherAllGetTheOneFile) {
  struct Case {
    const char* what;
    std::optional<std::string> found;  // the settings file's bytes before the start
  };
  const std::vector<Case> cases = {
      {"a fresh data folder", std::nullopt},
      {"a damaged file, repaired once", std::string(8192, 'G')},
  };
  for (const Case& c : cases) {
    // The outcome of a race depends on timing, so each case is repeated in a new folder to give a
    // bad interleaving more chances to appear.
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      TempDir folder;
      if (c.found) writeFile(folder.path() / "settings.db", *c.found);
      constexpr int kProcesses = 6;
      const std::vector<int> statuses = inProcesses(kProcesses, [&](int i) {
        return storage::openStoredSettings(folder.path()) &&
               StoredSettings::setString(fmt::format("process{}", i), "here");
      });
      EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
      if (c.found) {
        // The set-aside file must hold the original damaged bytes. Had a second process repaired
        // again, it would have moved a fresh database aside, and the check for
        // settings.db.corrupt.2 below looks for that.
        EXPECT_EQ(readFile(folder.path() / "settings.db.corrupt"), *c.found);
      } else {
        EXPECT_FALSE(fs::exists(folder.path() / "settings.db.corrupt"));
      }
      EXPECT_FALSE(fs::exists(folder.path() / "settings.db.corrupt.2")) << "a fresh file was taken for a damaged one";
      ASSERT_TRUE(storage::openStoredSettings(folder.path()));
      // Successful exits are not enough: a process could have written into a file that another
      // then moved away. Finding all six keys through one new connection shows that they shared
      // the same file.
      for (int i = 0; i < kProcesses; ++i) {
        EXPECT_EQ(StoredSettings::getString(fmt::format("process{}", i)), "here") << i;
      }
      // The store has to be closed before the next round forks, because a SQLite connection must
      // not be carried into a child process.
      storage::closeStoredSettings();
    }
  }
}

TEST_F(StoredSettingsTest, WorkerThreadsMayWriteAtTheSameTime) {
  ASSERT_TRUE(storage::openStoredSettings(dir.path()));
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        std::string key = fmt::format("t{}-{}", t, i);
        // Results are not checked inside the threads; the loop after the joins reads back all 4 *
        // 25 = 100 keys. No two threads share a key, so the expected values do not depend on the
        // order of the writes. The read that follows mixes reading with the other threads'
        // writing.
        StoredSettings::setString(key, key + "-value");
        StoredSettings::getString(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      std::string key = fmt::format("t{}-{}", t, i);
      EXPECT_EQ(StoredSettings::getString(key), key + "-value");
    }
  }
}

// --------------------------------------------------------------- data folder

storage::EnvLookup envOf(std::map<std::string, std::string> values) {
  // The map is moved into the closure, so the lookup stays valid after envOf returns. A variable
  // set to nothing comes back as an empty string and a missing one as nullopt, which lets the
  // cases below test the two separately.
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDir, PrecedenceCommandLineThenVariableThenXdgThenHome) {
  struct Case {
    const char* what;
    std::optional<std::string_view> commandLine;
    std::map<std::string, std::string> env;
    // A folder from the command line or from SNAKES3D_DATA_DIR is used as it stands, while
    // XDG_DATA_HOME and HOME are only bases: /xdg becomes /xdg/snakes3d.
    fs::path expected;
    storage::DataDirSource source;
  };
  // All three variables are set at once, so a case using this map shows which source wins and not
  // merely which one is present.
  const std::map<std::string, std::string> all = {
      {"SNAKES3D_DATA_DIR", "/env/dir"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}};
  const std::vector<Case> cases = {
      {"command line wins", "/cli/dir", all, "/cli/dir", storage::DataDirSource::CommandLine},
      {"then the variable", std::nullopt, all, "/env/dir", storage::DataDirSource::EnvironmentVariable},
      {"an empty command line is unset", "", all, "/env/dir", storage::DataDirSource::EnvironmentVariable},
      {"then XDG_DATA_HOME",
       std::nullopt,
       {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}},
       "/xdg/snakes3d",
       storage::DataDirSource::XdgDataHome},
      {"an empty variable is unset",
       std::nullopt,
       {{"SNAKES3D_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}},
       "/xdg/snakes3d",
       storage::DataDirSource::XdgDataHome},
      {"then HOME", std::nullopt, {{"HOME", "/home/p"}}, "/home/p/.local/share/snakes3d", storage::DataDirSource::Home},
      {"an empty XDG_DATA_HOME is unset",
       std::nullopt,
       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
       "/home/p/.local/share/snakes3d",
       storage::DataDirSource::Home},
      {"a relative XDG_DATA_HOME is ignored",
       std::nullopt,
       {{"XDG_DATA_HOME", "rel/xdg"}, {"HOME", "/home/p"}},
       "/home/p/.local/share/snakes3d",
       storage::DataDirSource::Home},
      {"nothing at all", std::nullopt, {}, "", storage::DataDirSource::None},
  };
  for (const Case& c : cases) {
    storage::DataDirChoice choice = storage::chooseDataDir(c.commandLine, envOf(c.env));
    EXPECT_EQ(choice.path, c.expected) << c.what;
    EXPECT_EQ(choice.source, c.source) << c.what;
  }
}

TEST(DataDir, ReadsTheProcessEnvironmentByDefault) {
  TempDir dir;
  const char* before = std::getenv("SNAKES3D_DATA_DIR");
  // The text is copied before the variable changes, since setenv may invalidate the pointer that
  // getenv returned.
  std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("SNAKES3D_DATA_DIR", (dir.path() / "from-env").c_str(), 1);
  storage::DataDirChoice choice = storage::chooseDataDir(std::nullopt);
  log::LogCapture capture;
  std::optional<fs::path> prepared = storage::prepareDataDir(std::nullopt);
  // The environment is put back before the first check, because a failing ASSERT_TRUE leaves the
  // test at once and would otherwise hand the changed variable to later tests.
  if (saved) {
    ::setenv("SNAKES3D_DATA_DIR", saved->c_str(), 1);
  } else {
    ::unsetenv("SNAKES3D_DATA_DIR");
  }
  EXPECT_EQ(choice.path, dir.path() / "from-env");
  EXPECT_EQ(choice.source, storage::DataDirSource::EnvironmentVariable);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_TRUE(fs::is_directory(*prepared));
  EXPECT_TRUE(capture.contains("chosen by SNAKES3D_DATA_DIR"));
}

TEST(DataDir, EnsureCreatesParentsAndReportsWhyItCannot) {
  TempDir dir;
  std::string why;
  EXPECT_TRUE(storage::ensureDataDir(dir.path() / "x" / "y", &why));
  EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
  EXPECT_TRUE(storage::ensureDataDir(dir.path() / "x" / "y", &why));  // already there

  fs::path file = dir.path() / "file";
  std::ofstream(file) << "x";
  // The two failures differ. Here the path exists but is a regular file; below, the path runs
  // through that file, so creating it is what fails.
  EXPECT_FALSE(storage::ensureDataDir(file, &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
  EXPECT_FALSE(storage::ensureDataDir(file / "below", &why));
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;

  log::LogCapture capture;
  EXPECT_EQ(storage::prepareDataDir((file / "below").string()), std::nullopt);
  EXPECT_TRUE(capture.contains("chosen by command line"));
  // With no command line and an empty environment there is no candidate folder at all, which is
  // logged differently from a chosen folder that cannot be made.
  EXPECT_EQ(storage::prepareDataDir(std::nullopt, envOf({})), std::nullopt);
  EXPECT_TRUE(capture.contains("data dir: none found"));
}

}  // namespace
}  // namespace s3d
