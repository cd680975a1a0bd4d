// Start-up of the services object, sign-in and the names that follow it,
// score reports and the platform's leaderboard screen.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "backends/games/GamesStore.h"
#include "support/TempDir.h"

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

// Drives the services object and the games store through sign-in, score reports and the
// leaderboard screen, and judges the result mostly from log lines and from objects found in the
// scene. The SignInTest cases create the handler, let the sign-in finish, and only then read names
// or post scores, because the handler holds its failure defaults until that point. Cases that need
// other settings start the services again with a changed config before they create the handler.
// The GamesStore cases need no fixture and work on a store directly, in memory or in a temporary
// folder.
class SignInTest : public testing::ServicesTest {
 protected:
  // The texts of the leaderboard screen's rows, top first.
  std::vector<std::string> leaderboardRows() {
    std::vector<std::string> rows;
    // Rows are looked up by prefix and index from 0 until a name is not found, so a gap in the
    // numbering would hide the rows after it.
    for (int i = 0;; ++i) {
      GameObject* row = GameObject::find(std::string(leaderboardscreen::kRowPrefix) + std::to_string(i));
      if (!row) return rows;
      rows.push_back(row->getComponent<Text>()->text());
    }
  }
  std::vector<std::string> showBoard(GameServiceHandler& handler) {
    handler.ShowLeaderBoard();
    // The rows are read only after these two frames, so that the requested screen can be built and
    // an earlier one can go.
    run.frames(2);
    return leaderboardRows();
  }
};

TEST_F(SignInTest, CreationStartsEveryServiceAndKeepsTheScreenAwake) {
  // Switched off first, so that the true expected below can only come from creating the services
  // object.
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
    // An exact count of one catches a step that ran twice as well as one that was skipped.
    EXPECT_EQ(logs.count(std::string("Orvek--InitClass--") + step), 1) << step;
  }
}

TEST_F(SignInTest, NamesFollowASuccessfulSignInOnly) {
  GameServiceHandler& h = makeServicesObject();
  EXPECT_EQ(h.GetServiceUserName(), "") << "before the sign-in completes";
  // Before sign-in the two differ: the service's user name is empty, while userId already holds a
  // placeholder.
  EXPECT_EQ(h.userId, "failedId123");
  finishSignIn();
  EXPECT_TRUE(logs.contains("--orvek--LoginSucess"));
  EXPECT_EQ(h.GetServiceUserName(), "Tester");
  EXPECT_EQ(h.userName, "Tester");
  // An id is 'g' followed by 20 more characters.
  ASSERT_EQ(h.userId.size(), 21u);
  EXPECT_EQ(h.userId[0], 'g');
}

TEST_F(SignInTest, ThePlayersIdIsMadeOnceAndKept) {
  GameServiceHandler& first = makeServicesObject();
  finishSignIn();
  // Copied out, so that the comparison at the end does not depend on the first handler outliving
  // the reset.
  const std::string id = first.userId;
  // A later run: new services over the same data folder.
  Engine::get().reset();
  startServices(testConfig());
  // Emptied so that no line of the first run can pass for one of the second.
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
  // Two empty names would satisfy the comparison above, so the name must also have some text.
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
  // The frames give a wrongly sent report time to reach the log before its absence is checked.
  run.frames(30);
  EXPECT_EQ(logs.count("orvek--PostScroreToLeaderBoard-----notSignin--"), 2);
  EXPECT_FALSE(logs.contains("orvek--ReportScore"));
  // A board without scores still yields one row, which carries kEmptyText, so the expected list
  // has one entry.
  EXPECT_EQ(showBoard(h), (std::vector<std::string>{leaderboardscreen::kEmptyText}))
      << "the screen opens without a sign-in";
}

TEST_F(SignInTest, ScoresReportedWhileSignedInKeepEachPlayersBest) {
  GameServiceHandler& h = makeServicesObject();
  finishSignIn();
  // The order matters: 5 comes after 20 to show that the best is kept, and 9,000,000,000 is above
  // 4,294,967,295, the largest unsigned 32-bit value, so a narrower type anywhere on the way would
  // change it.
  for (std::int64_t score : {std::int64_t{20}, std::int64_t{5}, std::int64_t{9'000'000'000}}) {
    // Without this, the callback line of the previous round would end the wait below at once.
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
  // With no board id the report is still sent, since the player is signed in, but it comes back
  // refused. That is a different path from the notSignin one, where nothing is reported.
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
  // Counted over all objects, because a lookup by name returns a single object and could not show
  // a second screen.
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
  // Carrier data counts as available just as a local network does; only NotReachable means
  // offline.
  for (Case c : {Case{Reachability::NotReachable, false}, Case{Reachability::ViaCarrierDataNetwork, true},
                 Case{Reachability::ViaLocalAreaNetwork, true}}) {
    device::setReachabilityOverride(c.reachability);
    EXPECT_EQ(GameServiceHandler::isNetAvailable(), c.available);
  }
}

// ------------------------------------------------------- the games' store

std::vector<std::string> boardOrder(games::GamesStore& store) {
  std::string error;
  auto rows = store.topScores("board", 10, error);
  EXPECT_TRUE(rows.has_value()) << error;
  std::vector<std::string> players;
  // A failed query has already been recorded as a test failure; the empty fallback keeps the loop
  // valid, and the caller then sees an empty order.
  for (const auto& row : rows.value_or(std::vector<games::ScoreRow>{})) players.push_back(row.player);
  return players;
}

TEST(GamesStore, AmongEqualScoresTheFirstToReachOneStaysAhead) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::int64_t>> reports;
    std::vector<std::string> order;
  };
  // Both directions, so neither the players' ids nor the order of their
  // rows can pass for the order of arrival.
  const std::vector<Case> cases = {
      {"a first", {{"a", 50}, {"b", 50}}, {"a", "b"}},
      {"b first", {{"b", 50}, {"a", 50}}, {"b", "a"}},
      {"the same score again keeps a ahead", {{"a", 50}, {"b", 50}, {"a", 50}}, {"a", "b"}},
      {"the same score again keeps b ahead", {{"b", 50}, {"a", 50}, {"b", 50}}, {"b", "a"}},
      {"a lower score changes nothing", {{"a", 50}, {"b", 50}, {"a", 10}}, {"a", "b"}},
      {"a higher score passes", {{"a", 50}, {"b", 50}, {"b", 60}}, {"b", "a"}},
      {"an equal score reached later ranks behind", {{"a", 40}, {"b", 50}, {"a", 50}}, {"b", "a"}},
  };
  for (const Case& c : cases) {
    // Each case gets a new store, so no score or arrival order carries over. In the last case a
    // holds 40, b reaches 50, then a reaches 50 too and ranks second, although a was on the board
    // first.
    games::GamesStore store("");  // in memory; reports a millisecond apart or less
    std::string error;
    for (const auto& [player, score] : c.reports) {
      ASSERT_TRUE(store.storeBest("board", player, "name " + player, score, error)) << error;
    }
    EXPECT_EQ(boardOrder(store), c.order) << c.what;
  }
}

std::string readAll(const std::filesystem::path& file) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GamesStore, FirstStartsOfSeveralProcessesAgreeOnOnePlayerId) {
  constexpr int kRounds = 10;
  constexpr int kProcesses = 8;
  for (int round = 0; round < kRounds; ++round) {
    testing::TempDir folder;
    const std::filesystem::path file = folder.path() / games::kDatabaseFileName;
    {
      // The tables exist (as after a start that never signed in), so the
      // processes meet at the id itself rather than queueing for the schema.
      games::GamesStore earlier(file);
      std::string error;
      ASSERT_TRUE(earlier.ready(error)) << error;
    }
    // The pipe is a starting gate. Each child blocks reading it until every write end is closed,
    // and the end of file then wakes them all. A child must therefore close its own copy of the
    // write end first, or it would wait for itself.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(gate[1]);
        char go = 0;
        (void)!::read(gate[0], &go, 1);  // all start together
        // Opened after the fork, so each process has a store of its own and none is inherited from
        // the parent.
        games::GamesStore store(file);
        std::string error;
        auto id = store.playerId(error);
        // The stream is a temporary that is flushed and closed at the end of this statement. That
        // has to happen before _exit, which runs no destructors.
        if (id) std::ofstream(folder.path() / ("id-" + std::to_string(i))) << *id;
        ::_exit(id ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
      int status = -1;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": a sign-in failed";
    }
    const std::string first = readAll(folder.path() / "id-0");
    // The length check keeps eight empty or unreadable files from passing as agreement.
    EXPECT_EQ(first.size(), 21u);
    for (int i = 1; i < kProcesses; ++i) EXPECT_EQ(readAll(folder.path() / ("id-" + std::to_string(i))), first);
    // And a later start reads the same id.
    games::GamesStore later(file);
    std::string error;
    EXPECT_EQ(later.playerId(error), first);
  }
}

TEST(GamesStore, ADamagedFileIsKeptAsideAndAFreshProfileMade) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.path() / games::kDatabaseFileName;
  // The stream closes with the statement, so all 5000 bytes are on file before the store opens it.
  std::ofstream(file, std::ios::binary) << std::string(5000, 'Z');
  log::LogCapture capture;
  games::GamesStore store(file);
  std::string error;
  auto id = store.playerId(error);
  ASSERT_TRUE(id.has_value()) << error;
  EXPECT_EQ(capture.count("game services: '" + file.string() + "' was damaged"), 1);
  EXPECT_EQ(readAll(folder.path() / "game-services.db.corrupt"), std::string(5000, 'Z'));
  EXPECT_TRUE(store.storeBest("board", *id, "me", 7, error)) << error;
  // The store must be usable again after the damage, so a score is stored under the fresh id and
  // read back.
  EXPECT_EQ(boardOrder(store), std::vector<std::string>{*id});
}

}  // namespace
}  // namespace s3d
