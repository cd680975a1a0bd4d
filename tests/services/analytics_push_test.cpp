// Analytics events for the character choice, and push messages: the token
// kept and never shown, messages from the inbox and from other threads.
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "backends/analytics/FileAnalytics.h"
#include "backends/push/LocalPushService.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "services/GameAnalytics.h"
#include "services/PushNotificaiton.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

using Json = nlohmann::json;

class AnalyticsTest : public testing::ServicesTest {
 protected:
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
  const std::vector<std::pair<int, std::string>> table = {
      {0, "bird"}, {1, "horse"}, {2, "spider"}, {3, "spider"}, {4, ""}, {7, ""}, {-1, ""}, {INT_MAX, ""}, {INT_MIN, ""},
  };
  for (const auto& [value, name] : table) {
    GameAnalytics::instance->trackUserCharSelection(value);
    EXPECT_EQ(services->analytics().queued(), 0u) << "each call flushes at once";
  }
  const std::vector<Json> events = writtenEvents();
  ASSERT_EQ(events.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(events[i]["name"], "PLAYER_SELECTION");
    EXPECT_EQ(events[i]["params"], Json({{"PlayerChar", table[i].second}})) << table[i].first;
    EXPECT_TRUE(events[i]["time"].is_string());
  }
}

TEST_F(AnalyticsTest, ASecondAnalyticsObjectRemovesItself) {
  GameAnalytics& first = createObject("GameAnalytics").addComponent<GameAnalytics>();
  run.frames(1);
  createObject("LaterAnalytics").addComponent<GameAnalytics>();
  run.frames(2);
  EXPECT_EQ(GameAnalytics::instance.get(), &first);
  EXPECT_EQ(GameObject::find("LaterAnalytics"), nullptr);
  EXPECT_NE(GameObject::find("GameAnalytics"), nullptr);
}

TEST_F(AnalyticsTest, EventsQueuedWhenTheServiceStopsAreWritten) {
  services->analytics().logEvent("LATE", {{"k", "v"}});
  startServices(testConfig());  // the old service goes
  const std::vector<Json> events = writtenEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "LATE");
}

class PushTest : public testing::ServicesTest {
 protected:
  std::filesystem::path inbox() {
    std::filesystem::path p = dataDir / pushservice::kInboxFolder;
    std::filesystem::create_directories(p);
    return p;
  }
  void drop(const std::string& name, const std::string& text) { std::ofstream(inbox() / name) << text; }
};

TEST_F(PushTest, TheTokenArrivesOnceIsKeptPrivateAndIsNeverLogged) {
  std::vector<std::string> tokens;
  services->push().addTokenReceived(&tokens, [&](std::string t) { tokens.push_back(std::move(t)); });
  PushNotificaiton listener;
  listener.StartPushNotification();
  run.frames(2);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].size(), 64u);
  EXPECT_TRUE(logs.contains("Received a push registration token"));
  for (const auto& line : logs.lines()) EXPECT_EQ(line.text.find(tokens[0]), std::string::npos) << line.text;

  const std::filesystem::path file = dataDir / pushservice::kTokenFile;
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by this user only";

  // A later run finds the same token.
  services->push().removeTokenReceived(&tokens);
  listener.StopPushNotification();
  startServices(testConfig());
  services->push().addTokenReceived(&tokens, [&](std::string t) { tokens.push_back(std::move(t)); });
  run.frames(2);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1], tokens[0]);
  services->push().removeTokenReceived(&tokens);
}

TEST_F(PushTest, InboxMessagesReachTheListenerAndBadFilesAreKeptAside) {
  PushNotificaiton listener;
  listener.StartPushNotification();
  drop("1.json", R"({"from":"news","notification":{"title":"Hi","body":"A new board"},"data":{"n":1}})");
  drop("2.json", "not json");
  drop("3.json", R"({"notification":{"title":"no sender"}})");
  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from: news"), 1);
  EXPECT_FALSE(std::filesystem::exists(inbox() / "1.json")) << "a delivered message leaves the inbox";
  EXPECT_TRUE(std::filesystem::exists(inbox() / "2.json.rejected"));
  EXPECT_TRUE(std::filesystem::exists(inbox() / "3.json.rejected"));
  EXPECT_EQ(logs.count("is not a message"), 2);

  services->push().pollInbox();
  run.frames(1);
  EXPECT_EQ(logs.count("Received a new message from:"), 1) << "each file once";

  listener.StopPushNotification();
  drop("4.json", R"({"from":"late"})");
  services->push().pollInbox();
  run.frames(1);
  EXPECT_FALSE(logs.contains("Received a new message from: late")) << "stopped listeners hear nothing";
}

TEST_F(PushTest, AListenerThatGoesAwayStopsListening) {
  {
    PushNotificaiton listener;
    listener.StartPushNotification();
  }
  services->push().deliver({"after", "", "", "", {}});
  run.frames(1);
  EXPECT_FALSE(logs.contains("Received a new message from: after"));
}

}  // namespace
}  // namespace s3d
