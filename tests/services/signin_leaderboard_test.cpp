// Start-up of the services object, sign-in and the names that follow it,
// score reports and the platform's leaderboard screen.
#include <string>
#include <vector>

#include "backends/games/LocalGamePlatform.h"
#include "engine/core/Engine.h"
#include "engine/device/DeviceControl.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/AdManager.h"
#include "services/CloudDB.h"
#include "services/GameServiceHandler.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

class SignInTest : public testing::ServicesTest {
 protected:
  // The texts of the leaderboard screen's rows, top first.
  std::vector<std::string> leaderboardRows() {
    std::vector<std::string> rows;
    for (int i = 0;; ++i) {
      GameObject* row = GameObject::find(std::string(leaderboardscreen::kRowPrefix) + std::to_string(i));
      if (!row) return rows;
      rows.push_back(row->getComponent<Text>()->text());
    }
  }
  std::vector<std::string> showBoard(GameServiceHandler& handler) {
    handler.ShowLeaderBoard();
    run.frames(2);
    return leaderboardRows();
  }
};

TEST_F(SignInTest, CreationStartsEveryServiceAndKeepsTheScreenAwake) {
  Device::setKeepScreenAwake(false);
  GameServiceHandler& h = makeServicesObject();
  EXPECT_EQ(GameServiceHandler::instance.get(), &h);
  EXPECT_TRUE(Device::keepScreenAwake());
  ASSERT_NE(h.adsManager, nullptr);
  EXPECT_EQ(h.adsManager->adUnitId, ServiceSettings::current().aAdUnitId) << "the Android set";
  EXPECT_EQ(h.adsManager->bannerId, ServiceSettings::current().aBannerId);
  ASSERT_TRUE(h.cloudDb);
  EXPECT_EQ(h.cloudDb.get(), h.gameObject().getComponent<CloudDB>());
  for (const char* step : {"push", "login", "ads", "cloud"}) {
    EXPECT_EQ(logs.count(std::string("Orvek--InitClass--") + step), 1) << step;
  }
}

TEST_F(SignInTest, NamesFollowASuccessfulSignInOnly) {
  GameServiceHandler& h = makeServicesObject();
  EXPECT_EQ(h.GetServiceUserName(), "") << "before the sign-in completes";
  EXPECT_EQ(h.userId, "failedId123");
  finishSignIn();
  EXPECT_TRUE(logs.contains("--orvek--LoginSucess"));
  EXPECT_EQ(h.GetServiceUserName(), "Tester");
  EXPECT_EQ(h.userName, "Tester");
  ASSERT_EQ(h.userId.size(), 21u);
  EXPECT_EQ(h.userId[0], 'g');
}

TEST_F(SignInTest, ThePlayersIdIsMadeOnceAndKept) {
  GameServiceHandler& first = makeServicesObject();
  finishSignIn();
  const std::string id = first.userId;
  // A later run: new services over the same data folder.
  Engine::get().reset();
  startServices(testConfig());
  logs.clear();
  GameServiceHandler& second = makeServicesObject();
  finishSignIn();
  EXPECT_EQ(second.userId, id);
}

TEST_F(SignInTest, AFailedSignInKeepsTheDefaults) {
  EmbeddedServicesConfig config = testConfig();
  config.games.refuseSignIn = true;
  startServices(config);
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  EXPECT_TRUE(logs.contains("--orvek--LoginFailed"));
  EXPECT_FALSE(logs.contains("--orvek--LoginSucess"));
  EXPECT_EQ(h.GetServiceUserName(), "");
  EXPECT_EQ(h.userId, "failedId123");
  EXPECT_EQ(h.userName, "failedUser");
}

TEST_F(SignInTest, WithoutAProfileNameTheSystemAccountsNameIsUsed) {
  EmbeddedServicesConfig config = testConfig();
  config.games.profileName.clear();
  startServices(config);
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  EXPECT_EQ(h.GetServiceUserName(), LocalGamePlatform::systemAccountName());
  EXPECT_FALSE(h.GetServiceUserName().empty());
}

TEST_F(SignInTest, AScorePostedBeforeSignInIsDroppedWithoutAReport) {
  EmbeddedServicesConfig config = testConfig();
  config.games.refuseSignIn = true;
  startServices(config);
  GameServiceHandler& h = makeServicesObject();
  h.PostScroreToLeaderBoard(20);  // before the sign-in completes
  finishSignIn();
  h.PostScroreToLeaderBoard(30);  // after it failed
  run.frames(30);
  EXPECT_EQ(logs.count("orvek--PostScroreToLeaderBoard-----notSignin--"), 2);
  EXPECT_FALSE(logs.contains("orvek--ReportScore"));
  EXPECT_EQ(showBoard(h), (std::vector<std::string>{leaderboardscreen::kEmptyText}))
      << "the screen opens without a sign-in";
}

TEST_F(SignInTest, ScoresReportedWhileSignedInKeepEachPlayersBest) {
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  for (std::int64_t score : {std::int64_t{20}, std::int64_t{5}, std::int64_t{9'000'000'000}}) {
    logs.clear();
    h.PostScroreToLeaderBoard(score);
    ASSERT_TRUE(runUntil([&] { return logs.contains("orvek--ReportScore-----callback--"); }));
    EXPECT_TRUE(logs.contains("orvek--ReportScore-----callback--True"));
    EXPECT_TRUE(logs.contains("orvek--ReportScore-----success--True"));
    if (score == 5) {
      EXPECT_EQ(showBoard(h), (std::vector<std::string>{"1. Tester   20"})) << "a lower score keeps the best";
    }
  }
  EXPECT_EQ(showBoard(h), (std::vector<std::string>{"1. Tester   9000000000"})) << "64-bit scores";
}

TEST_F(SignInTest, AReportTheBoardRefusesEndsInTheErrorLine) {
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  h.leaderBoardId.clear();
  h.PostScroreToLeaderBoard(20);
  ASSERT_TRUE(runUntil([&] { return logs.contains("orvek--ReportScore-----callback--"); }));
  EXPECT_TRUE(logs.contains("orvek--ReportScore-----callback--False"));
  EXPECT_TRUE(logs.contains("orvek--ReportScore-----Error--"));
}

TEST_F(SignInTest, TheLeaderboardScreenListsTheTopScoresAndCloses) {
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  h.PostScroreToLeaderBoard(40);
  run.frames(10);
  EXPECT_EQ(showBoard(h), (std::vector<std::string>{"1. Tester   40"}));
  // Showing again replaces the screen rather than stacking another.
  h.ShowLeaderBoard();
  run.frames(2);
  int screens = 0;
  for (const auto& o : Engine::get().objects()) screens += o->name() == leaderboardscreen::kObject ? 1 : 0;
  EXPECT_EQ(screens, 1);

  GameObject::find(leaderboardscreen::kCloseButton)->getComponent<Button>()->click();
  run.frames(1);
  EXPECT_EQ(GameObject::find(leaderboardscreen::kObject), nullptr);
}

TEST_F(SignInTest, NetworkAvailabilityFollowsTheDevice) {
  struct Case {
    Reachability reachability;
    bool available;
  };
  for (Case c : {Case{Reachability::NotReachable, false}, Case{Reachability::ViaCarrierDataNetwork, true},
                 Case{Reachability::ViaLocalAreaNetwork, true}}) {
    device::setReachabilityOverride(c.reachability);
    EXPECT_EQ(GameServiceHandler::isNetAvailable(), c.available);
  }
}

}  // namespace
}  // namespace s3d
