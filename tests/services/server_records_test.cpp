// The game's services on a room server that keeps the records and the
// leaderboard: the service test screen stores and loads its record and
// posts its score through the server, and another device reads them back.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ServiceSetup.h"
#include "backends/net/RecordsLink.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/Services.h"
#include "platform/ui/RectTransform.h"
#include "scenes/SceneTable.h"
#include "scenes/ServiceTestScene.h"
#include "server/records/RecordsService.h"
#include "server/src/EmbeddedRoomServer.h"
#include "server/src/RoomLoop.h"
#include "services/GameServiceHandler.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"
#include "support/TempDir.h"

namespace s3d {
namespace {

// A room server with records, on its own thread, on a loopback port picked free.
class RecordsServer {
 public:
  RecordsServer() {
    std::string error;
    records_ = server::RecordsService::open("sqlite:records.db", folder_.path(), error);
    EXPECT_TRUE(records_) << error;
    server::ServerSettings settings;
    settings.maxClients = 16;
    loop_ = std::make_unique<server::RoomLoop>(settings);
    loop_->serveRecords(*records_);
    EXPECT_TRUE(loop_->listen(0, "127.0.0.1"));
    thread_ = std::thread([this] { server::serveUntil(*loop_, stop_, 2); });
  }
  ~RecordsServer() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return loop_->port(); }

 private:
  testing::TempDir folder_{"s3d-records-server"};
  std::unique_ptr<server::RecordsService> records_;
  std::unique_ptr<server::RoomLoop> loop_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ServerRecords : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    scenes::registerAll();
    SceneManager::registerScene("StartGame", [] { createObject("MainMenuStandIn"); });
    // The server as the command line gives it.
    const EmbeddedServicesConfig given = embeddedServicesConfig(ServiceSettings::current(), dataDir, true,
                                                                "127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(given.server);
    EXPECT_EQ(given.server->port, server.port());
    EXPECT_EQ(given.server->tokenFile, dataDir / net::kServerTokensFile);
    EmbeddedServicesConfig config = testConfig();
    config.server = given.server;
    config.server->playerName = "Tester";  // the profile name the fixture's platform uses
    startServices(config);
  }
  // Frames with a little real time between them, for answers that come over the network.
  bool runFor(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      run.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool press(const std::string& operation) {
    GameObject* b = GameObject::find(operation + "Button");
    if (!b) return false;
    const bool clicked = UiSystem::instance().clickAt(b->getComponent<RectTransform>()->screenRect().center());
    run.frames(1);
    return clicked;
  }

  RecordsServer server;
};

TEST_F(ServerRecords, TheTestScreenKeepsItsRecordAndScoreOnTheServerAndAnotherDeviceReadsThemBack) {
  SceneManager::loadScene(0);
  ASSERT_TRUE(runFor([] { return GameServiceHandler::instance && GameServiceHandler::instance->userName != "failedUser"; }))
      << "the sign-in through the server did not complete";
  const std::string id = GameServiceHandler::instance->userId;
  EXPECT_EQ(id.rfind('p', 0), 0u) << "the id is the server's: " << id;
  EXPECT_NE(Services::gamePlatform().describe().find("room server"), std::string::npos);

  SceneManager::loadScene(scenes::kServiceTestScene);
  run.frames(2);
  ASSERT_TRUE(press("StoreOnDB"));
  ASSERT_TRUE(press("LoadServerData"));
  ASSERT_TRUE(runFor([&] { return logs.contains("380---5"); })) << "the record did not come back from the server";
  ASSERT_TRUE(press("PostScroreToLeaderBoard"));
  ASSERT_TRUE(runFor([&] { return logs.contains("orvek--ReportScore-----success--"); }));

  // Another device, another player: the first one's score and common data.
  testing::TempDir other;
  net::RecordsLink link({"127.0.0.1", server.port(), other.path() / net::kServerTokensFile, "Other"});
  wire::ClientMessage board;
  board.mutable_get_scores()->set_board(ServiceSettings::current().leaderBoardId);
  wire::ServerMessage answer;
  std::string error;
  ASSERT_TRUE(link.call(board, answer, error)) << error;
  ASSERT_EQ(answer.scores().rows_size(), 1);
  EXPECT_EQ(answer.scores().rows(0).player_id(), id);
  EXPECT_EQ(answer.scores().rows(0).name(), "Tester");
  EXPECT_EQ(answer.scores().rows(0).score(), 20);
  wire::ClientMessage common;
  common.mutable_read_record()->set_path("User_" + id + "/cmData");
  ASSERT_TRUE(link.call(common, answer, error)) << error;
  EXPECT_NE(answer.record_value().json().find("380"), std::string::npos) << answer.DebugString();
  // ...but not the rest of it, nor a write there.
  wire::ClientMessage all;
  all.mutable_read_record()->set_path("User_" + id);
  EXPECT_FALSE(link.call(all, answer, error));
  EXPECT_NE(error.find("another player"), std::string::npos) << error;
  wire::ClientMessage forged;
  forged.mutable_write_record()->set_path("User_" + id + "/cmData");
  forged.mutable_write_record()->set_json("\"forged\"");
  EXPECT_FALSE(link.call(forged, answer, error));
  EXPECT_NE(error.find("only under its own path"), std::string::npos) << error;
}

TEST_F(ServerRecords, TheDeviceKeepsItsSignInSoTheNextRunIsTheSamePlayer) {
  std::string first;
  {
    net::RecordsLink link({"127.0.0.1", server.port(), dataDir / "tokens.json", "Tester"});
    std::string error;
    auto id = link.signIn(error);
    ASSERT_TRUE(id) << error;
    first = *id;
  }
  const auto perms = std::filesystem::status(dataDir / "tokens.json").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none)
      << "the sign-in file is this user's alone";
  // The next run, whose connection closes when idle and opens again for
  // the next request: the same player each time.
  net::RecordsLink again({"127.0.0.1", server.port(), dataDir / "tokens.json", "Tester", 10, 0.05});
  std::string error;
  EXPECT_EQ(again.signIn(error).value_or(""), first) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  wire::ClientMessage read;
  read.mutable_read_record()->set_path("User_" + first);
  wire::ServerMessage answer;
  EXPECT_TRUE(again.call(read, answer, error)) << error;
  EXPECT_EQ(again.playerId(), first);
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.text.find("token\":"), std::string::npos) << line.text;
  }
}

TEST_F(ServerRecords, NoServerThereFailsTheRequestWithTheReason) {
  // A port of ours with nobody serving on it.
  std::uint16_t port = 0;
  {
    server::RoomLoop gone;
    ASSERT_TRUE(gone.listen(0, "127.0.0.1"));
    port = gone.port();
  }
  net::RecordsLink link({"127.0.0.1", port, {}, "Tester", 8});
  std::string error;
  EXPECT_FALSE(link.signIn(error));
  EXPECT_NE(error.find("does not answer"), std::string::npos) << error;
}

// A "server" that takes every datagram and never answers: a loopback UDP
// port of the test's own that nobody reads.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sin;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &length) == 0) {
      port_ = ntohs(sin.sin_port);
    }
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class SilentServerRecords : public testing::ServicesTest {
 protected:
  static constexpr double kRequestSeconds = 1.5;
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_NE(silent.port(), 0) << "no loopback port for the silent server";
    scenes::registerAll();
    SceneManager::registerScene("StartGame", [] { createObject("MainMenuStandIn"); });
    // A headless run, as `--server` with no window sets it up.
    EmbeddedServicesConfig config = testConfig();
    config.server = embeddedServicesConfig(ServiceSettings::current(), dataDir, true,
                                           "127.0.0.1:" + std::to_string(silent.port()))
                        .server;
    ASSERT_TRUE(config.server);
    config.server->requestSeconds = kRequestSeconds;
    startServices(config);
  }
  SilentServer silent;
};

// The game signs in through a server that never answers: no frame waits
// for the network, and the sign-in fails with the reason once its time is up.
TEST_F(SilentServerRecords, NoFrameWaitsForTheSignInAndItFailsInPlainWordsAfterItsTimeOut) {
  // A frame of the test scene takes milliseconds; one that waited for the
  // server would take the whole time-out.
  constexpr double kFrameBoundSeconds = 0.25;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  SceneManager::loadScene(0);
  double slowest = std::chrono::duration<double>(Clock::now() - start).count();
  int frames = 0;
  while (!logs.contains("sign-in failed")) {
    ASSERT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 12.0) << "the sign-in never failed";
    const auto before = Clock::now();
    run.frames(1);
    slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - before).count());
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LT(slowest, kFrameBoundSeconds) << "a frame waited for the server (" << frames << " frames)";
  EXPECT_GT(frames, 10) << "the frames did not go on while the sign-in waited";
  EXPECT_GE(took, kRequestSeconds * 0.9) << "the sign-in failed before its time-out";
  EXPECT_TRUE(logs.contains("the room server did not answer in time") || logs.contains("does not answer"))
      << "the failure does not say why";
  ASSERT_TRUE(GameServiceHandler::instance);
  EXPECT_EQ(GameServiceHandler::instance->userName, "failedUser");
  EXPECT_FALSE(Services::gamePlatform().authenticated());
}

}  // namespace
}  // namespace s3d
