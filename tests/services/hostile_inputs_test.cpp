// Outside files and settings that used to get through: something else where
// the push inbox should be, token files saved with other line endings, a
// database path that leaves the data folder through a symbolic link, and
// identifiers that must keep to our own formats.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/ads/HouseAdNetwork.h"
#include "backends/cloud/DatabaseUrl.h"
#include "backends/push/LocalPushService.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"
#include "support/TempDir.h"

namespace s3d {
namespace {

// Feeds the push service, the database address resolver and the ad network's identifier checks
// with awkward input, and looks at both the answer and what is left on disk. The push tests plant
// a file in the fixture's data folder, poll or restart the services, and step frames before they
// look at the logs or the received tokens. The address and identifier tests start no services:
// they walk tables of cases, and a failure prints the text of its case. Files are read back in
// binary, so a changed line ending shows up in the comparison.
std::string textOfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostilePushFiles : public testing::ServicesTest {};

TEST_F(HostilePushFiles, AFileWhereTheInboxShouldBeIsNamedOnceAndLeftAlone) {
  const std::filesystem::path inbox = dataDir / pushservice::kInboxFolder;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first poll.
  std::ofstream(inbox) << "someone's notes";
  // A frame follows each of the three polls, so the count of 1 below shows that the warning is
  // remembered from one poll to the next.
  for (int i = 0; i < 3; ++i) {
    services->push().pollInbox();
    run.frames(1);
  }
  EXPECT_EQ(logs.count("is not a folder, so no push message is delivered"), 1) << "one warning, not one a poll";
  EXPECT_TRUE(std::filesystem::is_regular_file(inbox));
  EXPECT_EQ(textOfFile(inbox), "someone's notes");
  // A neighbour with this suffix would mean that the file had been moved or copied aside.
  EXPECT_FALSE(std::filesystem::exists(dataDir / (std::string(pushservice::kInboxFolder) + ".rejected")));
}

// A path with nothing at it must be told apart from a path that holds something other than a
// folder.
TEST_F(HostilePushFiles, NoInboxAtAllIsNoWarning) {
  services->push().pollInbox();
  run.frames(1);
  EXPECT_FALSE(logs.contains("is not a folder"));
}

// A valid token saved by another tool, with whatever ending it gave it, is
// the device's token: kept as it is and handed out without the ending.
TEST_F(HostilePushFiles, AStoredTokenIsKeptWhateverBlanksEndIt) {
  const std::string token(64, 'a');
  // The empty ending is the plain case to compare with. With " \r\n" the file holds 67 characters,
  // and 64 must come out.
  for (const std::string ending : {"", "\n", "\r\n", " ", "\t", " \r\n", "\n\n"}) {
    const std::filesystem::path file = dataDir / pushservice::kTokenFile;
    // Binary mode keeps "\n" as one byte on every platform, and truncation removes the ending of
    // the pass before.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << token + ending;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The restart comes after the file is written, so each ending is met by services that have
    // just started.
    startServices(testConfig());
    std::vector<std::string> received;
    // The vector's address is the key of this subscription. The handler holds a reference to the
    // vector, so it is removed before the pass ends and the vector goes.
    services->push().addTokenReceived(&received, [&](std::string t) { received.push_back(std::move(t)); });
    run.frames(2);
    services->push().removeTokenReceived(&received);
    // Stops the test here when nothing arrived, since received[0] would then read past the end.
    ASSERT_EQ(received.size(), 1u) << ::testing::PrintToString(ending);
    EXPECT_EQ(received[0], token) << ::testing::PrintToString(ending);
    EXPECT_EQ(textOfFile(file), token + ending) << "not replaced: " << ::testing::PrintToString(ending);
  }
  EXPECT_FALSE(logs.contains("does not hold a token"));
}

TEST(HostileDatabaseUrl, ASymbolicLinkOutOfTheDataFolderIsRefused) {
  testing::TempDir root;
  ASSERT_TRUE(root.made());
  const std::filesystem::path data = root.path() / "data";
  const std::filesystem::path outside = root.path() / "outside";
  std::filesystem::create_directories(data / "inner");
  std::filesystem::create_directories(outside);
  // One folder link leaves the data folder and the other stays within it, so refusing links as
  // such would fail the "home-link" case.
  std::filesystem::create_directory_symlink(outside, data / "link");
  std::filesystem::create_directory_symlink(data / "inner", data / "home-link");
  // Neither target exists, so both file links dangle: the resolver has to judge where a link
  // points even when there is nothing to open.
  std::filesystem::create_symlink(data / "settings.db", data / "settings-alias.db");
  std::filesystem::create_symlink(outside / "x.db", data / "file-link.db");
  struct Case {
    const char* url;
    const char* error;  // part of the refusal; nullptr: usable
  };
  // The third case climbs back through the link. Shortened as text it is "link/escape.db", which
  // lies in "outside"; followed on disk, "link/.." is the parent of "outside", which is also out
  // of the data folder.
  const Case cases[] = {
      {"sqlite:link/escape.db", "leads out of the data folder"},
      {"file:link/escape.db", "leads out of the data folder"},
      {"sqlite:link/../link/escape.db", "leads out of the data folder"},
      {"sqlite:file-link.db", "leads out of the data folder"},
      {"sqlite:settings-alias.db", "names the program's own 'settings.db'"},
      {"sqlite:home-link/ok.db", nullptr},
      {"sqlite:inner/ok.db", nullptr},
      {"sqlite:new/folder/ok.db", nullptr},
  };
  for (const Case& c : cases) {
    const cloud::DatabaseLocation l = cloud::resolveDatabaseUrl(c.url, data);
    EXPECT_EQ(l.usable, c.error == nullptr) << c.url << ": " << l.error;
    if (c.error != nullptr) {
      EXPECT_NE(l.error.find(c.error), std::string::npos) << c.url << ": " << l.error;
    }
  }
  // The links themselves lie in the data folder, so anything found here would have been made
  // through one of them.
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing was made outside";
}

TEST(OwnIdentifiers, TheAdNetworkTakesOurFormatsOnly) {
  struct Case {
    const char* text;
    bool application;
    bool unit;
  };
  // The refused texts each break one thing, such as an empty part, a capital, a fifth part, an
  // unknown kind or a blank. The pair of long ones marks the edge of the last part: 32 characters
  // pass, 33 do not.
  const Case cases[] = {
      {"house:snakes3d:app:android", true, false},
      {"house:snakes3d:unit:android-banner", false, true},
      {"house:p:unit:u", false, true},
      {"house:snakes3d:app:", false, false},
      {"house::app:android", false, false},
      {"house:Snakes3D:app:android", false, false},
      {"house:snakes3d:app:android:extra", false, false},
      {"house:snakes3d:apps:android", false, false},
      {"house:snakes3d:unit:a b", false, false},
      {"house:snakes3d:app:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},  // 33 long
      {"house:snakes3d:app:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, false},    // 32 long
      {"ca-app-pub-1234567890123456~1234567890", false, false},
      {"ca-app-pub-1234567890123456/1234567890", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    // Both checks run on each text, so a unit identifier that passes for an application is caught
    // as well.
    EXPECT_EQ(HouseAdNetwork::isApplicationId(c.text), c.application) << c.text;
    EXPECT_EQ(HouseAdNetwork::isUnitId(c.text), c.unit) << c.text;
  }
}

TEST(OwnIdentifiers, EveryDefaultKeepsToOurFormats) {
  const ServiceSettings s;
  // Despite their names, these two fields must hold application identifiers; a unit identifier
  // here would fail.
  for (const std::string* id : {&s.aAdUnitId, &s.iOsAdUnitId}) EXPECT_TRUE(HouseAdNetwork::isApplicationId(*id)) << *id;
  for (const std::string* id : {&s.aBannerId, &s.aFullBannerId, &s.aRwdVideoId, &s.iOsBannerId, &s.iOsFullBannerId,
                                &s.iOsRwdVideoId, &s.testBannerUnit, &s.testInterstitialUnit, &s.testRewardedUnit}) {
    EXPECT_TRUE(HouseAdNetwork::isUnitId(*id)) << *id;
  }
  // Searching backwards from position 0 can match only at the very start, so the prefix further
  // along in the text gives npos and fails.
  EXPECT_EQ(s.leaderBoardId.rfind("snakes3d.leaderboard.", 0), 0u) << s.leaderBoardId;
}

}  // namespace
}  // namespace s3d
