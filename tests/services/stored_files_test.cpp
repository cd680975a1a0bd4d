// The files the services keep in the data folder (the push token, the
// analytics events, the inbox's messages, reports) against what a hostile
// user or a faulty disk puts in their way: FIFOs, folders, symbolic links,
// permissions open to others, a full or read-only file system, and several
// writers at once. Each case checks what the log says, what became of the
// file, and that every other stored file is exactly as it was.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backends/EmbeddedServices.h"
#include "backends/analytics/FileAnalytics.h"
#include "backends/push/LocalPushService.h"
#include "engine/files/OwnedFile.h"
#include "support/ServicesFixture.h"
#include "support/TempDir.h"

namespace s3d {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Two parameterised suites share one shape: fill a folder, take a snapshot, run the case's action,
// compare with a second snapshot, and let the case judge what became of its own file. SpecialCase
// and DiskCase carry the varying steps as functions that receive the fixture, which is why the
// fixtures make some inherited members public. StoredFilesTest works in the ordinary data folder,
// while FaultyDisk mounts a small file system and starts the services again on it. The tests with
// several writers read the shared file only after every process or thread has ended.
std::string slurp(const fs::path& file) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& text, mode_t mode = 0644) {
  fs::create_directories(file.parent_path());
  // The stream closes with this statement and the mode is set afterwards, so even a 0400 file can
  // be filled first, and neither the umask nor an older file's mode decides the result.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  ::chmod(file.c_str(), mode);
}

// Every regular file under a folder with its bytes (what "intact" means).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    // Opening a FIFO for reading would block until a writer came, so anything but a regular file
    // is left out. Links are skipped too, since is_regular_file follows them.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    // Keys are paths relative to the folder, such as the inbox folder's name followed by the file
    // name, so a case can erase its own target by the same string.
    files[fs::relative(entry.path(), folder).string()] = slurp(entry.path());
  }
  return files;
}

// Names of leftover temporary files of a whole-file write.
std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  // Only the folder itself is searched, not its subfolders.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

// 64 characters, the length the cases also expect of a token the service makes itself.
const std::string kToken = std::string(32, 'a') + std::string(32, '7');
// A complete event named OLD, so that tests can tell it from later ones and check the order in the
// file.
const std::string kOldEvent = R"({"time":"2025-01-01T00:00:00.000Z","name":"OLD","params":{}})";

// A stored data folder (the fixture's own) with something in every file the
// services keep; a case replaces one of them.
class StoredFilesTest : public testing::ServicesTest {
 public:
  // The cases' steps reach these.
  using ServicesTest::dataDir;
  using ServicesTest::services;

 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A case that blocks fails quickly instead of waiting for the suite's
    // time-out.
    ::alarm(60);
  }
  // The alarm is cancelled first; left pending, its signal would end the whole process during some
  // later test.
  void TearDown() override {
    ::alarm(0);
    ServicesTest::TearDown();
  }

 public:
  // An empty argument seeds everything. The token gets mode 0600, because a token file open to
  // others would have its permissions changed and add a log line of its own.
  void seed(const std::string& except) {
    if (except != pushservice::kTokenFile) put(dataDir / pushservice::kTokenFile, kToken + "\n", 0600);
    if (except != analyticsfile::kFileName) put(dataDir / analyticsfile::kFileName, kOldEvent + "\n");
    put(dataDir / pushservice::kInboxFolder / "old.json.rejected", "kept from an earlier run");
    if (except != "report.json") put(dataDir / "report.json", "{\"games\":1}\n");
  }

  // The token the push service hands out now.
  std::string askToken() {
    std::vector<std::string> tokens;
    services->push().addTokenReceived(&tokens, [&](std::string t) { tokens.push_back(std::move(t)); });
    run.frames(2);
    // The callback holds a reference to the local vector, so it must be removed before this
    // function returns. The vector's address serves as the key for adding and removing it.
    services->push().removeTokenReceived(&tokens);
    return tokens.empty() ? std::string() : tokens[0];
  }

  void logOneEvent() {
    services->analytics().logEvent("NEW", {{"k", "v"}});
    services->analytics().flush();
    // Callers read the log and the file straight afterwards, so the flushed work has to be
    // finished here.
    services->drain();
  }

  void pollOnce() {
    services->push().pollInbox();
    run.frames(1);
  }
};

// The steps run in the order make, action, logged, outcome. The first snapshot falls between make
// and action, so extra files that make creates must stay unchanged as well.
struct SpecialCase {
  const char* name;
  std::string target;                            // relative to the data folder
  std::function<void(const fs::path&)> make;     // puts the special file there
  std::function<void(StoredFilesTest&)> action;  // what the game does next
  std::vector<std::string> logged;               // fragments of the log
  std::function<void(StoredFilesTest&, const fs::path&)> outcome;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const SpecialCase& c, std::ostream* out) { *out << c.name; }

void makeFifo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << std::strerror(errno);
}
void makeFolder(const fs::path& p) { fs::create_directories(p); }

class SpecialFiles : public StoredFilesTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFiles, AreRefusedAtOnceAndNothingElseChanges) {
  const SpecialCase& c = GetParam();
  // The target's own place is left empty, so that make can put its special file there.
  seed(c.target);
  const fs::path target = dataDir / c.target;
  c.make(target);
  auto before = snapshot(dataDir);
  // The target is taken out of both snapshots, because its fate differs from case to case and is
  // left to outcome.
  before.erase(c.target);
  c.action(*this);
  for (const std::string& fragment : c.logged) EXPECT_TRUE(logs.contains(fragment)) << fragment;
  c.outcome(*this, target);
  auto after = snapshot(dataDir);
  after.erase(c.target);
  for (const auto& [name, bytes] : before) {
    // For a file that has gone, after[name] gives an empty string, so the loss of a file with
    // content shows as a change. Files that are new are not compared here.
    EXPECT_EQ(after[name], bytes) << name << " changed";
  }
  EXPECT_TRUE(temporaries(dataDir).empty());
}

// Only the length is checked, because with the stored file refused the service hands out a token
// the test cannot know beforehand.
const auto tokenStillServed = [](StoredFilesTest& t) {
  const std::string token = t.askToken();
  EXPECT_EQ(token.size(), 64u) << "the token lasts for this run";
};

// The last argument builds each test's name from the case's name field, so those names must be
// unique and hold only characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Stored, SpecialFiles,
    ::testing::Values(
        SpecialCase{"TokenIsAFifo", pushservice::kTokenFile, makeFifo, tokenStillServed,
                    {"is a FIFO, not a regular file; refused", "lasts for this run only"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_fifo(p)); }},
        SpecialCase{"TokenIsAFolder", pushservice::kTokenFile, makeFolder, tokenStillServed,
                    {"is a folder, not a regular file; refused", "lasts for this run only"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_directory(p)); }},
        SpecialCase{"TokenIsALink", pushservice::kTokenFile,
                    [](const fs::path& p) {
                      // The link leads to a readable file with a valid token, so getting a
                      // different token proves that the link was not followed. The relative target
                      // is resolved from the folder that holds the link.
                      put(p.parent_path() / "elsewhere", kToken + "\n");
                      fs::create_symlink("elsewhere", p);
                    },
                    [](StoredFilesTest& t) { EXPECT_NE(t.askToken(), kToken) << "a link is not followed"; },
                    {"is a symbolic link, not a regular file; refused"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_symlink(p)); }},
        SpecialCase{"TokenOpenToOthers", pushservice::kTokenFile,
                    [](const fs::path& p) { put(p, kToken + "\n", 0644); },
                    [](StoredFilesTest& t) { EXPECT_EQ(t.askToken(), kToken) << "the stored token is kept"; },
                    {"now readable by this user only"},
                    [](StoredFilesTest&, const fs::path& p) {
                      struct stat info {};
                      ASSERT_EQ(::stat(p.c_str(), &info), 0);
                      // The mask drops the file type bits of st_mode and leaves the nine
                      // permission bits.
                      EXPECT_EQ(info.st_mode & 0777, 0600u);
                      EXPECT_EQ(slurp(p), kToken + "\n");
                    }},
        SpecialCase{"TokenReadOnlyForThisUser", pushservice::kTokenFile,
                    [](const fs::path& p) { put(p, kToken + "\n", 0400); },
                    [](StoredFilesTest& t) { EXPECT_EQ(t.askToken(), kToken); }, {},
                    [](StoredFilesTest&, const fs::path& p) {
                      struct stat info {};
                      ASSERT_EQ(::stat(p.c_str(), &info), 0);
                      // 0400 already grants less than 0600, so there is nothing to tighten; the
                      // case's list of expected log fragments is empty too.
                      EXPECT_EQ(info.st_mode & 0777, 0400u) << "a stricter mode is left alone";
                    }},
        SpecialCase{"EventsFileIsAFifo", analyticsfile::kFileName, makeFifo,
                    [](StoredFilesTest& t) { t.logOneEvent(); },
                    {"analytics: 1 event(s) could not be written", "is a FIFO, not a regular file; refused"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_fifo(p)); }},
        SpecialCase{"EventsFileIsAFolder", analyticsfile::kFileName, makeFolder,
                    [](StoredFilesTest& t) { t.logOneEvent(); },
                    {"analytics: 1 event(s) could not be written", "is a folder, not a regular file; refused"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_directory(p)); }},
        SpecialCase{"InboxMessageIsAFifo", std::string(pushservice::kInboxFolder) + "/f.json", makeFifo,
                    [](StoredFilesTest& t) { t.pollOnce(); },
                    {"the inbox file f.json is not a message", "is a FIFO", "kept as f.json.rejected"},
                    [](StoredFilesTest&, const fs::path& p) {
                      // symlink_status looks at the name itself without following a link, so the
                      // old name must be entirely free.
                      EXPECT_FALSE(fs::exists(fs::symlink_status(p)));
                      EXPECT_TRUE(fs::is_fifo(p.string() + ".rejected"));
                    }},
        SpecialCase{"InboxMessageIsAFolder", std::string(pushservice::kInboxFolder) + "/d.json", makeFolder,
                    [](StoredFilesTest& t) { t.pollOnce(); },
                    {"the inbox file d.json is not a message", "is a folder", "kept as d.json.rejected"},
                    [](StoredFilesTest&, const fs::path& p) {
                      EXPECT_FALSE(fs::exists(p));
                      // The folder itself sits under the new name, so it was moved aside and not
                      // merely reported.
                      EXPECT_TRUE(fs::is_directory(p.string() + ".rejected"));
                    }},
        SpecialCase{"ReportIsAFifo", "report.json", makeFifo,
                    [](StoredFilesTest& t) {
                      std::string why;
                      EXPECT_FALSE(files::writeFileAtomically(t.dataDir / "report.json", "{}\n", 0644, why));
                      // The function hands its reason back through why, so the test logs it for
                      // the shared check of log fragments to find.
                      log::warn("{}", why);
                    },
                    {"is a FIFO, not a regular file; refused"},
                    [](StoredFilesTest&, const fs::path& p) { EXPECT_TRUE(fs::is_fifo(p)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredFilesTest, AReadOnlyEventsFileKeepsTheEventsForLater) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through read-only permissions (the read-only disk cases cover it)";
  seed("");
  const fs::path file = dataDir / analyticsfile::kFileName;
  ::chmod(file.c_str(), 0444);
  // Taken after the mode change; snapshots hold bytes only, so permissions play no part in the
  // comparison.
  const auto before = snapshot(dataDir);
  logOneEvent();
  EXPECT_TRUE(logs.contains("Permission denied; kept for the next flush"));
  EXPECT_EQ(snapshot(dataDir), before);
  // The refused event is still queued, so the flush after the mode is restored can write it
  // without its being logged again.
  EXPECT_EQ(services->analytics().queued(), 1u);
  ::chmod(file.c_str(), 0644);
  services->analytics().flush();
  services->drain();
  std::ifstream in(file);
  std::vector<std::string> names;
  // Json::parse throws on a line that is not whole JSON, so a torn or merged line fails the test
  // here.
  for (std::string line; std::getline(in, line);) names.push_back(Json::parse(line).at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"OLD", "NEW"}));
  EXPECT_EQ(services->analytics().queued(), 0u);
}

TEST_F(StoredFilesTest, ATornLastEventIsCutOffBeforeTheNextOne) {
  // A writer stopped half-way (a full disk, a kill) left part of an event.
  const std::string torn = R"({"time":"2025-01-01T00:00:01.000Z","na)";
  // The torn piece has no newline after it. An event simply appended would share its line, and
  // neither could be parsed.
  put(dataDir / analyticsfile::kFileName, kOldEvent + "\n" + torn);
  logOneEvent();
  // The reported size covers the fragment alone, here 38 bytes, and not the newline that ends the
  // event before it.
  EXPECT_TRUE(logs.contains(fmt::format("a torn last line of {} byte(s)", torn.size())));
  std::ifstream in(dataDir / analyticsfile::kFileName);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(Json::parse(line).at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"OLD", "NEW"}));
}

// Large events (over the size a pipe or a page writes whole) from several
// writers at once: every line is one whole event.
void checkWholeEvents(const fs::path& file, const std::set<std::string>& expected) {
  std::ifstream in(file);
  std::set<std::string> seen;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // With exceptions turned off, a bad line gives a discarded value, so the failure can show the
    // line's number and its beginning.
    const Json event = Json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << "line " << lines << " is not one event: " << line.substr(0, 80);
    const std::string id = event["params"]["id"];
    // The payload repeats the last character of the id: p2-17-7 carries 6000 sevens. A piece of an
    // event with another digit inside the line would therefore show.
    EXPECT_EQ(event["params"]["payload"], std::string(6000, id.back())) << id;
    EXPECT_TRUE(seen.insert(id).second) << id << " twice";
  }
  // Whole and unique lines are not enough; comparing the sets also finds events that were lost.
  EXPECT_EQ(seen, expected);
}

void writeEvents(FileAnalytics& analytics, const std::string& writer, int count, std::set<std::string>* ids) {
  for (int i = 0; i < count; ++i) {
    // Writer, index and the index's last digit: index 17 of writer p2 gives p2-17-7.
    const std::string id = fmt::format("{}-{}-{}", writer, i, i % 10);
    analytics.logEvent("BIG", {{"id", id}, {"payload", std::string(6000, id.back())}});
    // Flushing after indexes 2, 5, 8 and so on splits the work into many small writes, so the
    // writers have many chances to meet in the file.
    if (i % 3 == 2) analytics.flush();
    // A null set means the ids are not wanted. A forked child passes null, since its copy of a set
    // would never reach the parent.
    if (ids) ids->insert(id);
  }
  // Writes the remainder when count is not a multiple of three; with 30 events the flush at index
  // 29 has already covered the last one.
  analytics.flush();
}

TEST(AnalyticsWriters, SeveralProcessesNeverMergeTwoEventsOnOneLine) {
  testing::TempDir dir("s3d-events");
  const fs::path file = dir.path() / analyticsfile::kFileName;
  constexpr int kWriters = 4;
  constexpr int kEvents = 30;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      {
        // The inner scope destroys the service before _exit, which would not run its destructor.
        FileAnalytics analytics({file, WorkerMode::Inline});
        writeEvents(analytics, fmt::format("p{}", w), kEvents, nullptr);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The parent works out the ids by the same formula as writeEvents, 4 times 30, or 120 in all.
  std::set<std::string> expected;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kEvents; ++i) expected.insert(fmt::format("p{}-{}-{}", w, i, i % 10));
  }
  checkWholeEvents(file, expected);
}

TEST(AnalyticsWriters, SeveralServicesInOneProcessNeverMergeLines) {
  testing::TempDir dir("s3d-events");
  const fs::path file = dir.path() / analyticsfile::kFileName;
  std::set<std::string> expected[3];
  {
    std::vector<std::unique_ptr<FileAnalytics>> services;
    // Each service is a separate object on the same path, so the file is what the three writers
    // have in common.
    for (int w = 0; w < 3; ++w) services.push_back(std::make_unique<FileAnalytics>(FileAnalyticsConfig{file}));
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
      // w is captured by value because the loop goes on changing it. Each thread fills its own
      // set, so the sets need no lock.
      threads.emplace_back([&, w] { writeEvents(*services[w], fmt::format("t{}", w), 30, &expected[w]); });
    }
    // The threads use the services by reference, so they must end before the scope destroys those
    // services.
    for (auto& t : threads) t.join();
  }  // each service writes what it still holds as it goes
  std::set<std::string> all;
  for (const auto& ids : expected) all.insert(ids.begin(), ids.end());
  checkWholeEvents(file, all);
}

TEST(WholeFileWrites, ReplaceOnlyWholeAndRefuseWhatIsInTheWay) {
  testing::TempDir dir("s3d-write");
  const fs::path file = dir.path() / "report.json";
  std::string why;
  ASSERT_TRUE(files::writeFileAtomically(file, "first\n", 0600, why)) << why;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(files::writeFileAtomically(file, "second\n", 0644, why)) << why;
  EXPECT_EQ(slurp(file), "second\n");
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Replacing a file also applies the mode of the new write: the 0600 of the first version does
  // not carry over.
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  // A missing parent folder is not created; the write fails and says why.
  EXPECT_FALSE(files::writeFileAtomically(dir.path() / "missing" / "r.json", "x", 0644, why));
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
  fs::create_directory(dir.path() / "folder.json");
  EXPECT_FALSE(files::writeFileAtomically(dir.path() / "folder.json", "x", 0644, why));
  EXPECT_NE(why.find("is a folder"), std::string::npos) << why;
  // Neither the two successful writes nor the two refused ones may leave a temporary file behind.
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(WholeFileWrites, TwoProcessesWritingOneFileLeaveOneWholeVersion) {
  // Both use their own temporary file: neither reads or renames the other's.
  testing::TempDir dir("s3d-write");
  const fs::path file = dir.path() / "push-token";
  // Each version is one letter repeated 40000 times, so a file mixed from both, or cut short,
  // equals neither.
  const std::string versions[2] = {std::string(40000, 'a'), std::string(40000, 'b')};
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      bool ok = true;
      for (int i = 0; i < 50; ++i) {
        std::string why;
        // The write stands before &&, so all 50 are attempted even after one has failed, and a
        // single failure still makes the child's exit code 1.
        ok = files::writeFileAtomically(file, versions[w], 0600, why) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeded";
  }
  const std::string final = slurp(file);
  EXPECT_TRUE(final == versions[0] || final == versions[1]) << "a mix of " << final.size() << " bytes";
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(SetAsideNames, AreNumberedAndNeverReplaceAnEarlierOne) {
  testing::TempDir dir("s3d-aside");
  const fs::path file = dir.path() / "bad.json";
  std::vector<std::string> kept;
  for (int i = 0; i < 4; ++i) {
    // setAside moves the file away, so each round has to create it again under the same name.
    put(file, "version " + std::to_string(i));
    fs::path to;
    std::string why;
    ASSERT_TRUE(files::setAside(file, ".rejected", to, why)) << why;
    kept.push_back(to.filename().string());
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"bad.json.rejected", "bad.json.rejected.2", "bad.json.rejected.3",
                                            "bad.json.rejected.4"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slurp(dir.path() / kept[i]), "version " + std::to_string(i));
  // Asks only for the next free name: the plain suffix and numbers 2 to 4 are taken, which gives
  // 5.
  EXPECT_EQ(files::setAsideName(file, ".rejected").filename(), "bad.json.rejected.5");
}

// A small file system of its own, full or read-only. Mounting one needs root
// (and a kernel that lets this process mount); elsewhere the cases are
// skipped with the reason.
class FaultyDisk : public testing::ServicesTest {
 public:
  using ServicesTest::run;
  using ServicesTest::services;

 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A skip in SetUp also skips the test body, but TearDown still runs, so it must cope with a
    // disk that was never mounted.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a size-limited file system needs root";
    mountPoint_ = std::make_unique<testing::TempDir>("s3d-disk");
    disk = mountPoint_->path();
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
      // The reason is read before anything else can change errno.
      const std::string reason = std::strerror(errno);
      disk.clear();
      GTEST_SKIP() << "cannot mount a size-limited file system here: " << reason;
    }
    mounted_ = true;
    // The base class uses its own data folder, so the services are started again with the push
    // data and the events file on the mounted disk.
    EmbeddedServicesConfig config = testConfig();
    config.push.dataDir = disk;
    config.analytics.file = disk / analyticsfile::kFileName;
    startServices(config);
  }
  void TearDown() override {
    // The services go first, while the disk they write to is still there. MNT_DETACH then lets the
    // unmount succeed even if some file on it is still open.
    services.reset();
    if (mounted_) ::umount2(disk.c_str(), MNT_DETACH);
    ServicesTest::TearDown();
  }

  // Takes every free byte with a filler file.
  void fill() {
    const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last block may not have fitted whole, so single bytes use up what is left.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // The remount changes the flags of the file system already in place, so the files written before
  // it stay readable.
  void readOnly() { ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0); }

 public:
  fs::path disk;

 private:
  std::unique_ptr<testing::TempDir> mountPoint_;
  // Tells TearDown whether there is a mount to undo; it stays false when SetUp skips.
  bool mounted_ = false;
};

// outcome runs after the snapshots have been compared, so it is free to change the disk, for
// instance by deleting the filler.
struct DiskCase {
  const char* name;
  bool full;  // else read-only
  std::function<void(FaultyDisk&)> action;
  std::string message;
  std::function<void(FaultyDisk&)> outcome;
};

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

class DiskFaults : public FaultyDisk, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskFaults, FailWithTheRealReasonAndLoseNothing) {
  const DiskCase& c = GetParam();
  // The files are written while the disk still accepts writes, before it is filled or made
  // read-only.
  put(disk / analyticsfile::kFileName, kOldEvent + "\n");
  put(disk / "report.json", "{\"games\":1}\n");
  put(disk / pushservice::kInboxFolder / "old.json.rejected", "kept");
  auto before = snapshot(disk);
  if (c.full) {
    fill();
  } else {
    readOnly();
  }
  c.action(*this);
  EXPECT_TRUE(logs.contains(c.message)) << c.message;
  auto after = snapshot(disk);
  // The filler appears only after the first snapshot, so it is left out of the comparison. On a
  // read-only disk there is none, and this does nothing.
  after.erase("filler");
  EXPECT_EQ(after, before) << "every stored file is as it was";
  EXPECT_TRUE(temporaries(disk).empty());
  c.outcome(*this);
}

void bigEvent(FaultyDisk& t) {
  // Nothing of these 20000 bytes may stay behind: a partly written event would show in the
  // snapshot comparison.
  t.services->analytics().logEvent("BIG", {{"payload", std::string(20000, 'x')}});
  t.services->analytics().flush();
  t.services->drain();
}

void writeReport(FaultyDisk& t) {
  std::string why;
  EXPECT_FALSE(files::writeFileAtomically(t.disk / "report.json", std::string(30000, 'r'), 0644, why));
  // The write returns its reason instead of relying on the log, so the test logs it for the shared
  // message check.
  log::warn("report: {}", why);
}

// The test puts no token file on this disk, so the token has to come from the service itself. One
// delivery within two frames is expected although it cannot be stored.
void firstToken(FaultyDisk& t) {
  std::vector<std::string> tokens;
  t.services->push().addTokenReceived(&tokens, [&](std::string token) { tokens.push_back(std::move(token)); });
  t.run.frames(2);
  t.services->push().removeTokenReceived(&tokens);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].size(), 64u) << "the token still serves this run";
}

void tokenNotKept(FaultyDisk& t) { EXPECT_FALSE(fs::exists(t.disk / pushservice::kTokenFile)); }

void eventsRecoverWhenSpaceReturns(FaultyDisk& t) {
  // Removing the filler gives the space back. The next flush must then write the refused BIG
  // before AFTER, each on a line of its own.
  fs::remove(t.disk / "filler");
  t.services->analytics().logEvent("AFTER", {});
  t.services->analytics().flush();
  t.services->drain();
  std::ifstream in(t.disk / analyticsfile::kFileName);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(Json::parse(line).at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"OLD", "BIG", "AFTER"}))
      << "no torn piece, nothing glued on, the refused event kept";
}

// The flag after the name selects a full disk when true and a read-only one when false. Cases with
// an empty outcome rely wholly on the message and the snapshot comparison.
INSTANTIATE_TEST_SUITE_P(
    Disk, DiskFaults,
    ::testing::Values(
        DiskCase{"EventOnAFullDisk", true, bigEvent, "No space left on device", eventsRecoverWhenSpaceReturns},
        DiskCase{"EventOnAReadOnlyDisk", false, bigEvent, "Read-only file system", [](FaultyDisk&) {}},
        DiskCase{"ReportOnAFullDisk", true, writeReport, "No space left on device; the old file is unchanged",
                 [](FaultyDisk&) {}},
        DiskCase{"ReportOnAReadOnlyDisk", false, writeReport, "Read-only file system", [](FaultyDisk&) {}},
        DiskCase{"TokenOnAFullDisk", true, firstToken, "lasts for this run only", tokenNotKept},
        DiskCase{"TokenOnAReadOnlyDisk", false, firstToken, "lasts for this run only", tokenNotKept}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace s3d
