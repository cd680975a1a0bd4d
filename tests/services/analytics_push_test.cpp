// Analytics events for the character choice, and push messages: the token
// kept and never shown, messages from the inbox and from other threads.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "backends/EmbeddedServices.h"
#include "backends/analytics/FileAnalytics.h"
#include "backends/push/LocalPushService.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "services/GameAnalytics.h"
#include "services/PushNotificaiton.h"
#include "support/ServicesFixture.h"
#include "support/TempDir.h"

namespace s3d {
namespace {

using Json = nlohmann::json;

class AnalyticsTest : public testing::ServicesTest {
 protected:
  // Draining first puts queued events on disk before the file is opened. Each line is parsed as a
  // JSON document of its own, so a half-written line throws here; a missing file just gives an
  // empty list.
  std::vector<Json> writtenEvents() {
    services->drain();
    std::vector<Json> events;
    std::ifstream in(dataDir / analyticsfile::kFileName);
    for (std::string line; std::getline(in, line);) events.push_back(Json::parse(line));
    return events;
  }
};

TEST_F(AnalyticsTest, EveryCharacterIndexSendsOneEventWithItsValue) {
  GameAnalytics& analytics = createObject("GameAnalytics").addComponent<GameAnalytics>();
  run.frames(1);
  ASSERT_EQ(GameAnalytics::instance.get(), &analytics);
  // 2 and 3 share one name, and each number outside 0 to 3 maps to the empty string but must still
  // send its event. The two int limits catch a lookup that does arithmetic on the index or uses it
  // unchecked.
  const std::vector<std::pair<int, std::string>> table = {
      {0, "bird"}, {1, "horse"}, {2, "spider"}, {3, "spider"}, {4, ""}, {7, ""}, {-1, ""}, {INT_MAX, ""}, {INT_MIN, ""},
  };
  for (const auto& [value, name] : table) {
    GameAnalytics::instance->trackUserCharSelection(value);
    // Checked before anything drains the services, so an empty queue can only come from the call
    // itself.
    EXPECT_EQ(services->analytics().queued(), 0u) << "each call flushes at once";
  }
  const std::vector<Json> events = writtenEvents();
  ASSERT_EQ(events.size(), table.size());
  // Events are matched to the table by position, so the file must keep the order of the calls.
  // Comparing the whole params object also catches an extra parameter; the time differs from run
  // to run, so only its type is checked.
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(events[i]["name"], "PLAYER_SELECTION");
    EXPECT_EQ(events[i]["params"], Json({{"PlayerChar", table[i].second}})) << table[i].first;
    EXPECT_TRUE(events[i]["time"].is_string());
  }
}

TEST_F(AnalyticsTest, ASecondAnalyticsObjectRemovesItself) {
  GameAnalytics& first = createObject("GameAnalytics").addComponent<GameAnalytics>();
  run.frames(1);
  // The first object has already had its frame and holds the instance when this one arrives. Its
  // whole game object has to go, not just the component, which is why it is looked up by name
  // below.
  createObject("LaterAnalytics").addComponent<GameAnalytics>();
  run.frames(2);
  EXPECT_EQ(GameAnalytics::instance.get(), &first);
  EXPECT_EQ(GameObject::find("LaterAnalytics"), nullptr);
  EXPECT_NE(GameObject::find("GameAnalytics"), nullptr);
}

TEST_F(AnalyticsTest, EventsQueuedWhenTheServiceStopsAreWritten) {
  // Nothing drains the old service after this call, so the event reaches the file only if stopping
  // the service writes its queue.
  services->analytics().logEvent("LATE", {{"k", "v"}});
  startServices(testConfig());  // the old service goes
  const std::vector<Json> events = writtenEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "LATE");
}

class PushTest : public testing::ServicesTest {
 protected:
  // Creates the folder on demand, so a test can drop files before the service has made it; an
  // existing folder is left as it is.
  std::filesystem::path inbox() {
    std::filesystem::path p = dataDir / pushservice::kInboxFolder;
    std::filesystem::create_directories(p);
    return p;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before a poll
  // can see it. A file of the same name is overwritten.
  void drop(const std::string& name, const std::string& text) { std::ofstream(inbox() / name) << text; }
};

TEST_F(PushTest, TheTokenArrivesOnceIsKeptPrivateAndIsNeverLogged) {
  std::vector<std::string> tokens;
  // The address of tokens serves as the key for removing this subscription. The handler captures
  // the vector by reference, so it must be removed before the vector goes out of scope.
  services->push().addTokenReceived(&tokens, [&](std::string t) { tokens.push_back(std::move(t)); });
  PushNotificaiton listener;
  listener.StartPushNotification();
  // The second frame would show a token delivered twice.
  run.frames(2);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].size(), 64u);
  EXPECT_TRUE(logs.contains("Received a push registration token"));
  for (const auto& line : logs.lines()) EXPECT_EQ(line.text.find(tokens[0]), std::string::npos) << line.text;

  const std::filesystem::path file = dataDir / pushservice::kTokenFile;
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type from the mode: a regular file with 0100600 gives 0600, read and
  // write for the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by this user only";

  // A later run finds the same token.
  services->push().removeTokenReceived(&tokens);
  listener.StopPushNotification();
  startServices(testConfig());
  // The restarted service knows no subscribers, so the handler is added again. The vector is not
  // cleared: the second run's token lands at index 1, beside the first run's.
  services->push().addTokenReceived(&tokens, [&](std::string t) { tokens.push_back(std::move(t)); });
  run.frames(2);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1], tokens[0]);
  services->push().removeTokenReceived(&tokens);
}

TEST_F(PushTest, InboxMessagesReachTheListenerAndBadFilesAreKeptAside) {
  PushNotificaiton listener;
  listener.StartPushNotification();
  // One good file and three that fail in different ways: text that does not parse, a message
  // without a sender, and nesting that is too deep.
  drop("1.json", R"({"from":"news","notification":{"title":"Hi","body":"A new board"},"data":{"n":1}})");
  drop("2.json", "not json");
  drop("3.json", R"({"notification":{"title":"no sender"}})");
  // 64 KiB nested 32,000 deep: refused before any walk of it, not a crash.
  drop("4.json", std::string(32000, '[') + std::string(32000, ']'));
  // Polling by hand avoids waiting for the period. The poll only reads the files; the handler runs
  // in the frame that follows.
  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from: news"), 1);
  EXPECT_FALSE(std::filesystem::exists(inbox() / "1.json")) << "a delivered message leaves the inbox";
  EXPECT_TRUE(std::filesystem::exists(inbox() / "2.json.rejected"));
  EXPECT_TRUE(std::filesystem::exists(inbox() / "3.json.rejected"));
  EXPECT_TRUE(std::filesystem::exists(inbox() / "4.json.rejected"));
  // Each of the three bad files logs this text once, and only the deeply nested one gives the
  // depth as its reason.
  EXPECT_EQ(logs.count("is not a message"), 3);
  EXPECT_EQ(logs.count("nested more than"), 1);

  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from:"), 1) << "each file once";

  listener.StopPushNotification();
  // The name is free again because the earlier 4.json was renamed when it was rejected.
  drop("4.json", R"({"from":"late"})");
  services->push().pollInbox();
  run.frames(1);
  EXPECT_FALSE(logs.contains("Received a new message from: late")) << "stopped listeners hear nothing";
  EXPECT_TRUE(std::filesystem::exists(inbox() / "4.json")) << "a message nobody heard waits for a listener";

  listener.StartPushNotification();
  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from: late"), 1);
  EXPECT_FALSE(std::filesystem::exists(inbox() / "4.json"));
}

TEST_F(PushTest, AMessageLeavesTheInboxOnlyAfterItsHandlerHasRun) {
  // Behind a row of unreadable files (too large), a good message: read, but
  // the run ends before the next frame would have delivered it.
  for (int i = 0; i < 20; ++i) drop(fmt::format("{:03}.json", i), std::string(70 * 1024, '{'));
  // The name sorts after 000 to 019, whose files hold 70 * 1024 = 71,680 bytes against a limit of
  // 65,536. A poll that stopped at bad files would not get here.
  drop("zz.json", R"({"from":"behind"})");
  PushNotificaiton listener;
  listener.StartPushNotification();
  services->push().pollInbox();
  // No frame has run since the poll, so the message is read but not handled. Removing the file at
  // this point would lose the message if the program ended now.
  EXPECT_TRUE(std::filesystem::exists(inbox() / "zz.json")) << "not heard yet";
  EXPECT_EQ(logs.count("larger than 64 KiB"), 20);
  EXPECT_TRUE(std::filesystem::exists(inbox() / "019.json.rejected"));

  listener.StopPushNotification();
  startServices(testConfig());  // the run ends here
  run.frames(2);
  EXPECT_FALSE(logs.contains("Received a new message from: behind"));
  ASSERT_TRUE(std::filesystem::exists(inbox() / "zz.json")) << "left for the next start";

  listener.StartPushNotification();
  services->push().pollInbox();
  // The same order on the second start: the poll alone leaves the file, and the frame that runs
  // the handler removes it.
  EXPECT_TRUE(std::filesystem::exists(inbox() / "zz.json"));
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from: behind"), 1);
  EXPECT_FALSE(std::filesystem::exists(inbox() / "zz.json"));
  run.frames(3);
  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from: behind"), 1) << "heard once";
}

TEST_F(PushTest, SetAsideFilesNeverOverwriteEachOther) {
  std::ofstream(inbox() / "bad.json.rejected") << "first";
  // The plain .rejected name is taken beforehand, so the first file set aside must move on to .2
  // and the next to .3. Each dropped text carries its round number, which shows which file landed
  // where.
  const std::vector<std::string> expected = {"bad.json.rejected.2", "bad.json.rejected.3"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    drop("bad.json", "bad " + std::to_string(i));
    services->push().pollInbox();
    EXPECT_TRUE(logs.contains("kept as " + expected[i])) << expected[i];
    std::ifstream in(inbox() / expected[i]);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "bad " + std::to_string(i));
  }
  std::ifstream first(inbox() / "bad.json.rejected");
  std::string text;
  std::getline(first, text);
  EXPECT_EQ(text, "first") << "the oldest set-aside file is intact";
  EXPECT_FALSE(std::filesystem::exists(inbox() / "bad.json"));
}

TEST_F(PushTest, TwoFirstStartsOnOneDataFolderAgreeOnOneToken) {
  // The outcome depends on how the two processes interleave, so the race is run ten times, each in
  // a new folder with no token yet.
  for (int round = 0; round < 10; ++round) {
    testing::TempDir fresh("s3d-push");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      // The child must leave through _exit and never return into the test runner: its copies of
      // the parent's fixture and TempDir would otherwise be destroyed too, deleting the folder
      // while the other process uses it.
      if (child == 0) {
        ::close(pipeEnds[0]);
        std::string token;
        {
          // The inner block ends the service before the token is sent; token is declared outside
          // it because the handler writes to it by reference.
          LocalPushService push({fresh.path(), 0, WorkerMode::Inline});
          push.addTokenReceived(&token, [&](std::string t) { token = std::move(t); });
          run.frames(2);
        }
        // A pipe write this small is atomic under POSIX, so the two children's 64 bytes cannot
        // mix. The exit status is 0 only when a full token was sent.
        const bool sent = token.size() == 64 && ::write(pipeEnds[1], token.data(), 64) == 64;
        ::_exit(sent ? 0 : 1);
      }
    }
    ::close(pipeEnds[1]);
    std::string both(128, ' ');
    std::size_t got = 0;
    // A read may return less than asked, so it repeats up to 128 bytes. The parent has closed its
    // own write end; otherwise a child that died silently would leave this read waiting instead of
    // returning 0.
    while (got < both.size()) {
      const ssize_t n = ::read(pipeEnds[0], both.data() + got, both.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(pipeEnds[0]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(got, both.size());
    EXPECT_EQ(both.substr(0, 64), both.substr(64)) << "round " << round;
    std::ifstream in(fresh.path() / pushservice::kTokenFile);
    std::string stored;
    std::getline(in, stored);
    EXPECT_EQ(stored, both.substr(0, 64)) << "the token both use is the one kept";
  }
}

// Linux lists each thread of the process as one entry in this folder.
int threadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(PushTest, HeadlessTheInboxIsReadByFramesOnTheServicesClock) {
  // Inline workers (headless): no thread of the service's own; the inbox is
  // read on the first frame and then every period of the frames' clock,
  // however fast the frames turn.
  services.reset();
  // Counted after the fixture's own services are gone, so none of their threads is in the
  // baseline.
  const int before = threadCount();
  EmbeddedServicesConfig config = testConfig();
  config.push.pollSeconds = 1;
  startServices(config);
  EXPECT_EQ(threadCount(), before) << "headless push runs no thread of its own";
  PushNotificaiton listener;
  listener.StartPushNotification();
  drop("early.json", R"({"from":"early"})");
  run.frames(2);
  EXPECT_EQ(logs.count("Received a new message from: early"), 1) << "read on the first frame";

  drop("later.json", R"({"from":"later"})");
  // With a period of 1 second, 0.8 falls short of the next read, and the further 0.4 brings the
  // total to 1.2, past it.
  run.seconds(0.8);
  EXPECT_FALSE(logs.contains("Received a new message from: later")) << "not before its period";
  run.seconds(0.4);
  EXPECT_EQ(logs.count("Received a new message from: later"), 1);
  EXPECT_FALSE(std::filesystem::exists(inbox() / "later.json"));
}

TEST_F(PushTest, AListenerThatGoesAwayStopsListening) {
  {
    // The listener is destroyed without a call to StopPushNotification, so its destructor has to
    // unsubscribe; otherwise the delivery below would call into a dead object.
    PushNotificaiton listener;
    listener.StartPushNotification();
  }
  services->push().deliver({"after", "", "", "", {}});
  run.frames(1);
  EXPECT_FALSE(logs.contains("Received a new message from: after"));
}

}  // namespace
}  // namespace s3d
