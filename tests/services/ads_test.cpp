// Advertising: every ad kind's path through load, show, close, failure and
// reward, with the house network behind the facade.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/ads/HouseAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/device/DeviceControl.h"
#include "engine/input/InputQueue.h"
#include "platform/device/Device.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/AdManager.h"
#include "services/BannerAd.h"
#include "services/FullScreenAd.h"
#include "services/RewardVideoAds.h"
#include "services/ServiceSettings.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

using Status = AdManager::AdEndStatus;
using End = std::pair<std::string, Status>;

// Every OnAdEnd, in order, and whether each came on the main thread.
struct EndRecorder {
  // The subscription is keyed by this object's address and its handler writes to the members, so
  // the destructor must remove it under the same key. OnAdEnd is static: the recorder hears
  // whichever manager is alive and can be in place before one is made.
  EndRecorder() {
    AdManager::OnAdEnd.subscribe(this, [this](std::string message, Status status) {
      ends.emplace_back(std::move(message), status);
      allOnMainThread = allOnMainThread && MainThread::isCurrent();
    });
  }
  ~EndRecorder() { AdManager::OnAdEnd.unsubscribe(this); }
  std::vector<End> ends;
  bool allOnMainThread = true;
};

// An object already marked for destruction does not count, so an ad that was removed during the
// current frame reads as gone even while the engine still lists it.
int countObjects(const std::string& name) {
  int n = 0;
  for (const auto& o : Engine::get().objects()) {
    if (o->name() == name && !o->isPendingDestroy()) ++n;
  }
  return n;
}

bool shown(const char* name) { return countObjects(name) > 0; }

// Clicks the named control where it is on screen, as the player would.
bool clickNamed(const char* name) {
  // A false result has two meanings, that no such object exists or that the click at its centre
  // was not taken. Tests that expect false look the object up first.
  GameObject* o = GameObject::find(name);
  if (!o) return false;
  return UiSystem::instance().clickAt(o->getComponent<RectTransform>()->screenRect().center());
}

class AdsTest : public testing::ServicesTest {
 protected:
  void TearDown() override {
    // The manager goes before the base class takes the services down, so its ads are released
    // while the network behind them still stands.
    ads.reset();
    ServicesTest::TearDown();
  }
  // The default application id is read at each call, like the unit ids in the body, so a test that
  // changes ServiceSettings must do so before it calls this. A second call builds the new manager
  // before the assignment destroys the old one.
  AdManager& init(bool testing = false, std::string appId = ServiceSettings::current().aAdUnitId) {
    const ServiceSettings& s = ServiceSettings::current();
    ads = std::make_unique<AdManager>();
    ads->InitAds(testing, std::move(appId), s.aBannerId, s.aFullBannerId, s.aRwdVideoId);
    return *ads;
  }
  void waitFrames(int n) { run.frames(n); }

  std::unique_ptr<AdManager> ads;
  EndRecorder recorder;
};

TEST_F(AdsTest, InterstitialWithLoadNowIsShownOnLoadAndItsCloseEndsIt) {
  AdManager& m = init();
  // The quit prompt slows the game to 0.1 while it waits: the network's
  // latency must not be stretched by that.
  Time::setTimeScale(0.1f);
  m.LoadFullScreenAd(true);
  waitFrames(1);
  EXPECT_FALSE(m.isFullScreenAdLoaded()) << "a load takes a moment";
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
  ASSERT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 12));
  EXPECT_TRUE(m.isFullScreenAdLoaded()) << "showing does not change the answer";
  waitFrames(120);
  EXPECT_TRUE(recorder.ends.empty()) << "an interstitial stays up until the player closes it";

  // The wrapper holds its ad for as long as it is on screen. It is the close that raises the end,
  // clears the loaded answer and drops the pointer, and the two frames give the event time to be
  // delivered.
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(2);
  EXPECT_EQ(recorder.ends, (std::vector<End>{{"Ad Ended", Status::AdFinished}}));
  EXPECT_FALSE(m.isFullScreenAdLoaded());
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
  EXPECT_EQ(m.fullScreenAd->interstitialAd, nullptr);
}

TEST_F(AdsTest, InterstitialLoadedFirstIsShownOnRequest) {
  AdManager& m = init();
  m.LoadFullScreenAd(false);
  ASSERT_TRUE(runUntil([&] { return m.isFullScreenAdLoaded(); }));
  waitFrames(30);
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
  // No frame runs between this call and the check: a loaded ad is put on screen within the call
  // itself.
  m.ShowFullScreenAd();
  EXPECT_TRUE(shown(houseads::kInterstitialObject));
  EXPECT_TRUE(m.isFullScreenAdLoaded());
}

TEST_F(AdsTest, ShowingBeforeAnythingHasLoadedDoesNothing) {
  AdManager& m = init();
  m.ShowFullScreenAd();
  m.ShowRwdAd();
  m.LoadFullScreenAd(false);
  m.LoadRwdVideo(false);
  // A show asked for during loading is not remembered. After the 30 frames both ads report loaded,
  // yet neither has appeared, so the caller has to ask again.
  m.ShowFullScreenAd();  // still loading
  m.ShowRwdAd();
  waitFrames(30);
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
  EXPECT_FALSE(shown(houseads::kRewardedObject));
  EXPECT_TRUE(recorder.ends.empty());
  EXPECT_TRUE(m.isFullScreenAdLoaded());
  EXPECT_TRUE(m.isRwdVideoLoaded());
}

// Why a load fails, for every kind: each failure of an interstitial or a
// rewarded video is one AdError with the network's message; a banner is
// removed without an end.
struct FailureCase {
  const char* name;
  std::function<void(AdsTest&)> arrange;  // before InitAds
  std::string appId;
  const char* message;
};

class AdFailures : public AdsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AdFailures, EndInOneAdErrorWithTheNetworksMessage) {
  const FailureCase& c = GetParam();
  // Runs before init, because the manager is handed the unit ids there and a later change to the
  // settings would not reach it.
  c.arrange(*this);
  AdManager& m = init(false, c.appId);

  m.LoadFullScreenAd(true);
  runUntil([&] { return !recorder.ends.empty(); }, 60);
  // The wait above stops at the first end. These further frames give a second one time to arrive,
  // so that the count of one proves the failure is not reported twice.
  waitFrames(30);
  ASSERT_EQ(recorder.ends.size(), 1u);
  EXPECT_EQ(recorder.ends[0].second, Status::AdError);
  EXPECT_NE(recorder.ends[0].first.find(c.message), std::string::npos) << recorder.ends[0].first;
  EXPECT_FALSE(m.isFullScreenAdLoaded());
  EXPECT_EQ(m.fullScreenAd->interstitialAd, nullptr);

  // Clearing the list restarts the count for each kind of ad, so an end left from the interstitial
  // cannot pass for the video's.
  recorder.ends.clear();
  m.LoadRwdVideo(true);
  runUntil([&] { return !recorder.ends.empty(); }, 60);
  waitFrames(30);
  ASSERT_EQ(recorder.ends.size(), 1u);
  EXPECT_EQ(recorder.ends[0].second, Status::AdError);
  EXPECT_NE(recorder.ends[0].first.find(c.message), std::string::npos) << recorder.ends[0].first;
  EXPECT_FALSE(m.isRwdVideoLoaded());

  recorder.ends.clear();
  m.LoadBannerAd(false);
  // A failed banner raises no end to wait for, so the wrapper's log line serves as the signal that
  // the failure has been handled.
  runUntil([&] { return logs.contains("Orvek--HandleOnAdFailedToLoad**"); }, 60);
  waitFrames(30);
  EXPECT_TRUE(recorder.ends.empty());
  EXPECT_FALSE(shown(houseads::kBannerObject));
  EXPECT_EQ(m.bannerAd->bannerView, nullptr);
}

// The application ids come from a default ServiceSettings{} and not from current(), since the
// parameters are built before any fixture has run.
INSTANTIATE_TEST_SUITE_P(Ads, AdFailures,
                         ::testing::Values(FailureCase{"Offline",
                                                       [](AdsTest&) {
                                                         device::setReachabilityOverride(Reachability::NotReachable);
                                                       },
                                                       ServiceSettings{}.aAdUnitId, "cannot be reached"},
                                           FailureCase{"UnknownUnits",
                                                       [](AdsTest&) {
                                                         ServiceSettings& s = ServiceSettings::current();
                                                         // All three units are replaced, as the test goes
                                                         // through the three kinds in turn and each has to
                                                         // fail for the same reason.
                                                         s.aBannerId = s.aFullBannerId = s.aRwdVideoId =
                                                             "house:snakes3d:unit:unheard-of";
                                                       },
                                                       ServiceSettings{}.aAdUnitId, "is known to the network"},
                                           FailureCase{"MalformedApplicationId", [](AdsTest&) {},
                                                       "not-an-application-id", "not initialised"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, RewardedVideoWatchedToTheEndRaisesTheRewardThenTheClose) {
  AdManager& m = init();
  m.LoadRwdVideo(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kRewardedObject); }, 12));
  EXPECT_TRUE(m.isRwdVideoLoaded());
  // The video lasts about one second, so 0.9 s brings it close to its end without reaching it.
  run.seconds(0.9);
  EXPECT_TRUE(recorder.ends.empty()) << "the video plays for its length first";
  ASSERT_TRUE(runUntil([&] { return !recorder.ends.empty(); }, 30));
  EXPECT_EQ(recorder.ends, (std::vector<End>{{"Ad Can be reward now", Status::AdRwdGiven}}));
  // The reward already clears the loaded answer, although the video is still on screen. Whether an
  // ad is up cannot be read from isRwdVideoLoaded().
  EXPECT_FALSE(m.isRwdVideoLoaded());
  EXPECT_TRUE(logs.contains("HandleRewardedAdRewarded event received for 10 coins"));
  waitFrames(120);
  ASSERT_TRUE(shown(houseads::kRewardedObject)) << "after its reward the video waits to be closed";
  EXPECT_EQ(GameObject::find("HouseAdCloseCaption")->getComponent<Text>()->text(), "Close");

  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(2);
  // The close of a video carries AdError even when it was watched to the end. A listener must take
  // the reward from AdRwdGiven and must not treat the later AdError as its loss.
  EXPECT_EQ(recorder.ends,
            (std::vector<End>{{"Ad Can be reward now", Status::AdRwdGiven}, {"Ad Closed", Status::AdError}}));
  EXPECT_FALSE(shown(houseads::kRewardedObject));
}

TEST_F(AdsTest, RewardedVideoClosedBeforeItsEndRaisesOnlyTheClose) {
  AdManager& m = init();
  m.LoadRwdVideo(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kRewardedObject); }, 12));
  run.seconds(0.5);
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  // Half of the video had played at the close. Two more seconds go well past the moment the reward
  // would have come, which shows that closing cancels it.
  run.seconds(2);
  EXPECT_EQ(recorder.ends, (std::vector<End>{{"Ad Closed", Status::AdError}}));
  EXPECT_FALSE(m.isRwdVideoLoaded());
}

TEST_F(AdsTest, ClearingAdsDuringARewardedVideoStillCountsItsRewardAndClose) {
  // Clearing drops the wrapper's ad but the network keeps the video on
  // screen: the player who watches it still earns the reward.
  AdManager& m = init();
  m.LoadRwdVideo(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kRewardedObject); }, 12));
  m.ClearAds();
  EXPECT_FALSE(m.isRwdVideoLoaded());
  // Longer than the video, so the reward is raised in this stretch, when the wrapper has already
  // let go of the ad. The events must therefore not depend on the wrapper still holding it.
  run.seconds(1.2);
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(2);
  EXPECT_EQ(recorder.ends,
            (std::vector<End>{{"Ad Can be reward now", Status::AdRwdGiven}, {"Ad Closed", Status::AdError}}));
}

TEST_F(AdsTest, RewardedVideoThatCannotBeShownEndsInAdError) {
  AdManager& m = init();
  m.LoadFullScreenAd(true);
  m.LoadRwdVideo(false);
  ASSERT_TRUE(runUntil([&] { return shown(houseads::kInterstitialObject) && m.isRwdVideoLoaded(); }, 30));
  // The interstitial holds the screen, so this show fails at once for good: the video is dropped
  // and has to be loaded again. An interstitial in the same position waits for its turn instead,
  // as the next test shows.
  m.ShowRwdAd();
  waitFrames(2);
  ASSERT_EQ(recorder.ends.size(), 1u);
  EXPECT_EQ(recorder.ends[0], (End{"Another full-screen ad is on screen", Status::AdError}));
  EXPECT_FALSE(m.isRwdVideoLoaded());
  EXPECT_TRUE(logs.contains("HandleRewardedAdFailedToShow event received with message: "));
}

TEST_F(AdsTest, AnInterstitialAskedForDuringAnotherFullScreenAdShowsAfterIt) {
  // The quit prompt waits for this interstitial's end: it must show at last.
  AdManager& m = init();
  m.LoadRwdVideo(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kRewardedObject); }, 12));
  // The load finishes behind the video and the ad then waits, loaded but not shown. Closing the
  // video is what brings it up, with no second request from the caller.
  m.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([&] { return m.isFullScreenAdLoaded(); }, 12));
  run.frames(5);
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  ASSERT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 3));
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  run.frames(2);
  // The ends come in the order of the closes. The video was closed before its length had passed,
  // so no reward stands in front of its close.
  EXPECT_EQ(recorder.ends, (std::vector<End>{{"Ad Closed", Status::AdError}, {"Ad Ended", Status::AdFinished}}));
}

TEST_F(AdsTest, ANewBannerReplacesTheOldOneAndSitsWhereAsked) {
  AdManager& m = init();
  m.LoadBannerAd(false);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kBannerObject); }, 12));
  // Screen coordinates grow upwards: a bar at the bottom has its lower edge at 0, one at the top
  // has its upper edge at the screen's height.
  auto* bar = GameObject::find(houseads::kOpenButton)->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(bar->screenRect().min.y, 0) << "bottom of the screen";

  m.LoadBannerAd(true);
  // One frame is enough for the old banner to go but not for the new one to load, so the count is
  // 0 here and not 1 or 2.
  waitFrames(1);
  EXPECT_EQ(countObjects(houseads::kBannerObject), 0) << "the first banner goes before the second is made";
  ASSERT_TRUE(runUntil([] { return shown(houseads::kBannerObject); }, 12));
  waitFrames(1);
  EXPECT_EQ(countObjects(houseads::kBannerObject), 1);
  // Looked up again because the first bar was destroyed with its banner, which leaves the earlier
  // pointer dangling.
  bar = GameObject::find(houseads::kOpenButton)->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(bar->screenRect().max.y, static_cast<float>(Engine::get().screenHeight())) << "top";
  EXPECT_TRUE(recorder.ends.empty()) << "banners never end";

  m.ClearAds();
  waitFrames(1);
  EXPECT_FALSE(shown(houseads::kBannerObject));
}

TEST_F(AdsTest, TestModeLoadsThePublishedTestUnitsWhateverTheGameUnitsAre) {
  ServiceSettings& s = ServiceSettings::current();
  // Units the network does not know: if one of them were used in test mode, its load would fail
  // and the waits below would not be met.
  s.aBannerId = s.aFullBannerId = s.aRwdVideoId = "not a unit";
  AdManager& m = init(true);
  m.LoadBannerAd(true);
  m.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kBannerObject) && shown(houseads::kInterstitialObject); }, 12));
  // One badge on the banner and one on the interstitial.
  EXPECT_EQ(countObjects(houseads::kTestBadge), 2) << "test creatives say so";
  // The interstitial has to leave first, since a rewarded video fails to show while another
  // full-screen ad is up. The banner stays, so the count below is again two: its badge and the
  // video's.
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(2);
  m.LoadRwdVideo(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kRewardedObject); }, 12));
  EXPECT_EQ(countObjects(houseads::kTestBadge), 2);

  EXPECT_TRUE(logs.contains("Orvek--LoadAd**bannerAdID**" + s.testBannerUnit));
  EXPECT_TRUE(logs.contains("Orvek--LoadAd**fullScreenAdID**" + s.testInterstitialUnit));
  EXPECT_EQ(m.rwdVideoAd->videoAdId, s.testRewardedUnit);
  EXPECT_FALSE(logs.contains("not a unit"));
}

TEST_F(AdsTest, AnInterstitialsActionIsArmedOnlyAMomentAfterItAppears) {
  AdManager& m = init();
  m.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 12));
  // The click that asked for the ad ("Play again") may still be coming
  // down where the action now stands: a press then, released after the
  // action is armed, opens nothing.
  const Vec2 at = GameObject::find(houseads::kOpenButton)->getComponent<RectTransform>()->screenRect().center();
  // The line above has already found the button, so false here means that the click was not taken
  // and not that the object is missing.
  EXPECT_FALSE(clickNamed(houseads::kOpenButton)) << "not armed yet";
  InputQueue::pointerMoved(at);
  InputQueue::mouseDown(0);
  run.frames(1);
  // The button is held from before the arming until 0.1 s after it. What counts is when the press
  // began: a release on the armed action must not complete a click that started too early.
  run.seconds(houseads::kActionArmSeconds + 0.1);
  InputQueue::mouseUp(0);
  run.frames(1);
  EXPECT_TRUE(openedUrls.empty());
  ASSERT_TRUE(clickNamed(houseads::kOpenButton)) << "armed";
  EXPECT_EQ(openedUrls.size(), 1u);
}

TEST_F(AdsTest, APageThatCannotOpenIsToldOnTheAdAndHouseAdsPromoteOtherGames) {
  // Stands for a device that has nothing to open the page with. The ad must then show its own
  // message in place of its text, so that the click does not seem to be ignored.
  device::setUrlOpener([](const std::string&) { return false; });
  AdManager& m = init();
  m.LoadBannerAd(false);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kBannerObject); }, 12));
  // Taken before the click, so the check at the end is on the title as the creative first showed
  // it.
  const std::string promoted = GameObject::find("HouseAdTitle")->getComponent<Text>()->text();
  ASSERT_TRUE(clickNamed(houseads::kOpenButton));
  EXPECT_EQ(GameObject::find("HouseAdText")->getComponent<Text>()->text(), houseads::kCannotOpenText);
  for (const auto& game : ServiceSettings::current().houseGames) {
    EXPECT_NE(game.packageId, Device::applicationIdentifier()) << game.title << ": the player has this game";
    EXPECT_EQ(game.title.find("Snakes"), std::string::npos) << game.title;
  }
  // Finds at least one character that is not a space; an empty or blank title gives npos and
  // fails.
  EXPECT_NE(promoted.find_first_not_of(' '), std::string::npos);
}

TEST_F(AdsTest, TheGamesOwnUnitsServeCreativesWithoutTheTestMark) {
  AdManager& m = init(false);
  m.LoadBannerAd(false);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kBannerObject); }, 12));
  EXPECT_EQ(countObjects(houseads::kTestBadge), 0);
  EXPECT_EQ(m.bannerAd->bannerId, ServiceSettings::current().aBannerId);
  // The creative is a house promotion: a click opens its store page.
  ASSERT_TRUE(clickNamed(houseads::kOpenButton));
  ASSERT_EQ(openedUrls.size(), 1u);
  // With a start position of 0, rfind tries the front of the string alone, so this checks how the
  // address begins and leaves the package at its end open.
  EXPECT_EQ(openedUrls[0].rfind(ServiceSettings::current().storeWebAddress + "/store/apps/details?id=", 0), 0u)
      << openedUrls[0];
}

TEST_F(AdsTest, ClearingALoadedInterstitialForgetsItWithoutAnEnd) {
  AdManager& m = init();
  m.LoadFullScreenAd(false);
  ASSERT_TRUE(runUntil([&] { return m.isFullScreenAdLoaded(); }));
  // The ad was loaded but not on screen, so nobody is waiting for it to close and clearing raises
  // no end. Clearing one that is being shown differs: its end still comes when the player closes
  // it.
  m.ClearAds();
  EXPECT_FALSE(m.isFullScreenAdLoaded());
  m.ShowFullScreenAd();
  waitFrames(60);
  EXPECT_TRUE(recorder.ends.empty());
  EXPECT_FALSE(shown(houseads::kInterstitialObject));
}

TEST_F(AdsTest, AnEmptyApplicationIdentifierMakesEveryOperationInert) {
  // InitAds leaves all three wrappers null in this case, so each call below has to cope with a
  // missing wrapper. The 60 frames then show that nothing was started in the background either.
  AdManager& m = init(false, "");
  EXPECT_EQ(m.bannerAd, nullptr);
  EXPECT_EQ(m.fullScreenAd, nullptr);
  EXPECT_EQ(m.rwdVideoAd, nullptr);
  EXPECT_FALSE(services->ads().initialized());
  m.LoadBannerAd(true);
  m.LoadFullScreenAd(true);
  m.LoadRwdVideo(true);
  m.ShowFullScreenAd();
  m.ShowRwdAd();
  m.ClearAds();
  waitFrames(60);
  EXPECT_FALSE(m.isFullScreenAdLoaded());
  EXPECT_FALSE(m.isRwdVideoLoaded());
  EXPECT_TRUE(recorder.ends.empty());
  EXPECT_FALSE(shown(houseads::kBannerObject) || shown(houseads::kInterstitialObject) ||
               shown(houseads::kRewardedObject));
}

TEST_F(AdsTest, HeadlessRunsCloseFullScreenAdsByThemselves) {
  EmbeddedServicesConfig config = testConfig();
  config.ads.autoCloseSeconds = 0.5;
  // The services are started anew with the changed config before init, so that the manager
  // connects to the network that closes ads by itself.
  startServices(config);
  AdManager& m = init();

  m.LoadFullScreenAd(true);
  // Time to load, then the half second until the ad closes itself, then a margin.
  run.seconds(0.1 + 0.5 + 0.1);
  EXPECT_EQ(recorder.ends, (std::vector<End>{{"Ad Ended", Status::AdFinished}}));

  recorder.ends.clear();
  m.LoadRwdVideo(true);
  // The video adds its own second. The automatic close is counted from the end of the video and
  // not from its start, so the reward still comes first.
  run.seconds(0.1 + 1 + 0.5 + 0.1);
  EXPECT_EQ(recorder.ends,
            (std::vector<End>{{"Ad Can be reward now", Status::AdRwdGiven}, {"Ad Closed", Status::AdError}}));
  EXPECT_FALSE(shown(houseads::kRewardedObject));
}

TEST_F(AdsTest, ASubscriberMayAskForTheNextAdFromItsHandler) {
  AdManager& m = init();
  int reloads = 0;
  // The handler uses locals by reference and is keyed by the address of one of them, so it must be
  // removed before the function ends: the event is static and outlives the test.
  AdManager::OnAdEnd.subscribe(&reloads, [&](std::string, Status status) {
    // The count lets one reload through. Without it, each finished ad would ask for another.
    if (status == Status::AdFinished && reloads++ == 0) m.LoadFullScreenAd(true);
  });
  m.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 12));
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(2);
  // The first ad's own clean-up must not take the new one with it.
  ASSERT_NE(m.fullScreenAd->interstitialAd, nullptr);
  EXPECT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 12));
  AdManager::OnAdEnd.unsubscribe(&reloads);
}

// A full-screen ad the player has on screen, taken from the wrapper while it
// is up (a new load, a clear), or in the moment between the player's close
// and the event that reports it: whoever waits for its end still hears it,
// exactly once.
struct GoneWhileShownCase {
  const char* name;
  bool rewarded;
  bool closeFirst;  // the player closes it, then it goes on the same frame
  // Takes the ad from the wrapper, either by loading another of the same kind or by clearing,
  // without going through the player's close.
  std::function<void(AdManager&)> takeAway;
  std::vector<End> ends;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// struct like this is printed as raw bytes.
void PrintTo(const GoneWhileShownCase& c, std::ostream* out) { *out << c.name; }

class AdGoneWhileShown : public AdsTest, public ::testing::WithParamInterface<GoneWhileShownCase> {};

TEST_P(AdGoneWhileShown, StillReportsItsEndOnce) {
  const GoneWhileShownCase& c = GetParam();
  AdManager& m = init();
  const char* object = c.rewarded ? houseads::kRewardedObject : houseads::kInterstitialObject;
  if (c.rewarded) {
    m.LoadRwdVideo(true);
  } else {
    m.LoadFullScreenAd(true);
  }
  ASSERT_TRUE(runUntil([&] { return shown(object); }, 12));
  if (c.closeFirst) {
    ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  }
  // In the closeFirst cases no frame has run since the click, so the ad is closed but its end is
  // not yet reported. The wrapper loses the ad in exactly that gap, and the end must still come
  // through.
  c.takeAway(m);
  waitFrames(3);
  // Taken away without a close, the ad is still up and no end may have been raised yet. The
  // player's click, made here, is what ends it.
  if (!c.closeFirst) {
    ASSERT_TRUE(shown(object)) << "the player's ad stays up until the player closes it";
    EXPECT_TRUE(recorder.ends.empty());
    ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  }
  waitFrames(3);
  EXPECT_EQ(recorder.ends, c.ends);
  // An ad that has left the wrapper could be reported twice, once for being dropped and once for
  // its close. The extra frames give such a second end time to show.
  waitFrames(30);
  EXPECT_EQ(recorder.ends.size(), c.ends.size()) << "one end per ad";
}

const std::vector<End> kInterstitialEnd = {{"Ad Ended", Status::AdFinished}};
// The videos in these cases are closed a few frames after they appear, long before their second is
// over, so no reward comes before the close.
const std::vector<End> kVideoClosedEnd = {{"Ad Closed", Status::AdError}};

// A video cleared while it is still up is not in this list; the test on clearing ads during a
// rewarded video covers it, with the reward included.
INSTANTIATE_TEST_SUITE_P(
    Ads, AdGoneWhileShown,
    ::testing::Values(
        GoneWhileShownCase{"InterstitialReplaced", false, false, [](AdManager& m) { m.LoadFullScreenAd(false); },
                           kInterstitialEnd},
        GoneWhileShownCase{"InterstitialCleared", false, false, [](AdManager& m) { m.ClearAds(); }, kInterstitialEnd},
        GoneWhileShownCase{"InterstitialReplacedAsItCloses", false, true,
                           [](AdManager& m) { m.LoadFullScreenAd(false); }, kInterstitialEnd},
        GoneWhileShownCase{"InterstitialClearedAsItCloses", false, true, [](AdManager& m) { m.ClearAds(); },
                           kInterstitialEnd},
        GoneWhileShownCase{"VideoReplaced", true, false, [](AdManager& m) { m.LoadRwdVideo(false); },
                           kVideoClosedEnd},
        GoneWhileShownCase{"VideoReplacedAsItCloses", true, true, [](AdManager& m) { m.LoadRwdVideo(false); },
                           kVideoClosedEnd},
        GoneWhileShownCase{"VideoClearedAsItCloses", true, true, [](AdManager& m) { m.ClearAds(); },
                           kVideoClosedEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, AReplacedInterstitialsCloseLeavesTheNewOneAlone) {
  AdManager& m = init();
  m.LoadFullScreenAd(true);
  ASSERT_TRUE(runUntil([] { return shown(houseads::kInterstitialObject); }, 12));
  // From here two interstitials exist at once, the old one on screen and the new one in the
  // wrapper. The old one's close must be matched to the ad it belongs to, or it would reset the
  // wrapper and lose the new ad.
  m.LoadFullScreenAd(false);
  ASSERT_TRUE(runUntil([&] { return m.isFullScreenAdLoaded(); }, 12));
  ASSERT_TRUE(clickNamed(houseads::kCloseButton));
  waitFrames(3);
  EXPECT_EQ(recorder.ends, kInterstitialEnd);
  EXPECT_TRUE(m.isFullScreenAdLoaded()) << "the old ad's close is not the new one's";
  ASSERT_NE(m.fullScreenAd->interstitialAd, nullptr);
  m.ShowFullScreenAd();
  EXPECT_TRUE(shown(houseads::kInterstitialObject));
}

TEST_F(AdsTest, AnAdAskedForFromAFailedLoadsEndIsKept) {
  // The first load fails (offline); the listener, told so, comes back
  // online and asks for another, which must survive the failed ad's
  // clean-up and show.
  for (const bool rewarded : {false, true}) {
    SCOPED_TRACE(rewarded ? "rewarded video" : "interstitial");
    AdManager& m = init();
    recorder.ends.clear();
    device::setReachabilityOverride(Reachability::NotReachable);
    int retries = 0;
    AdManager::OnAdEnd.subscribe(&retries, [&](std::string, Status status) {
      // Reacts to the first error alone: a retry that failed too would otherwise ask again from
      // its own end, over and over. The count also tells the test below that the handler has run.
      if (status != Status::AdError || retries++ > 0) return;
      // Back online before the new request is made, so that this load does not fail for the same
      // reason as the first.
      device::setReachabilityOverride(Reachability::ViaLocalAreaNetwork);
      if (rewarded) {
        m.LoadRwdVideo(true);
      } else {
        m.LoadFullScreenAd(true);
      }
    });
    if (rewarded) {
      m.LoadRwdVideo(true);
    } else {
      m.LoadFullScreenAd(true);
    }
    ASSERT_TRUE(runUntil([&] { return retries > 0; }, 30));
    if (rewarded) {
      // The retry was made inside the failed ad's own event. Had the clean-up after that event
      // reset the pointer without a look at which ad it held, it would be null by now.
      EXPECT_NE(m.rwdVideoAd->rewardedAd, nullptr) << "the new ad was dropped with the failed one";
    } else {
      EXPECT_NE(m.fullScreenAd->interstitialAd, nullptr) << "the new ad was dropped with the failed one";
    }
    EXPECT_TRUE(runUntil([&] { return shown(rewarded ? houseads::kRewardedObject : houseads::kInterstitialObject); },
                         12));
    AdManager::OnAdEnd.unsubscribe(&retries);
    // The next pass starts with a fresh manager and needs this ad off the screen, as a rewarded
    // video cannot be shown over an interstitial. The two frames let the removal take effect.
    ads.reset();
    waitFrames(2);
  }
}

}  // namespace
}  // namespace s3d
