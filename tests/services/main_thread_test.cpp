// Events that start on a service's worker thread, or on any other thread,
// reach the scripts on the main thread, between frames: handlers may load
// scenes and change screens.
#include <atomic>
#include <string>
#include <thread>

#include "backends/ads/HouseAdNetwork.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"
#include "services/AdManager.h"
#include "services/CloudDB.h"
#include "services/GameServiceHandler.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

// Runs the ad, games, cloud, push and analytics services on worker threads and checks which thread
// their callbacks run on. SetUp starts the services again with the threaded settings; each test
// then makes its requests, and waitFor steps frames until a callback has changed a captured local.
// Handlers record MainThread::isCurrent() at the moment they are called, as it cannot be found out
// afterwards. Subscriptions use the address of a local as their key and are removed by that key at
// the end of the test.
class MainThreadTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    EmbeddedServicesConfig config = testConfig();
    config.ads.worker = config.games.worker = config.cloud.worker = config.push.worker = config.analytics.worker =
        WorkerMode::Thread;
    startServices(config);
  }
  // Frames until the condition holds, letting the workers finish between them.
  bool waitFor(const std::function<bool()>& condition) {
    // The condition is tested before the first frame, so one that already holds costs nothing. The
    // limit of 2000 frames turns a callback that never comes into a failed test instead of a hang.
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      services->drain();
      run.frames(1);
    }
    // The last frame of the loop may have been the one that met the condition, so it is tested
    // once more.
    return condition();
  }
};

TEST_F(MainThreadTest, AdEndsArriveOnTheMainThreadWhereAHandlerMayLoadAScene) {
  // Registered before the ad is loaded, because the handler asks for the scene by name. The marker
  // shows that the scene's builder really ran.
  SceneManager::registerScene("AfterAd", [] { createObject("AfterAdMarker"); });
  bool onMain = false;
  int ends = 0;
  // As the pause screen does: leave the board when the interstitial ends.
  AdManager::OnAdEnd.subscribe(&ends, [&](std::string, AdManager::AdEndStatus) {
    ++ends;
    onMain = MainThread::isCurrent();
    SceneManager::loadScene("AfterAd");
  });
  GameServiceHandler& h = makeServicesObject();
  h.adsManager->LoadFullScreenAd(true);
  // The close button is looked up only after the interstitial is on screen, since the lookup
  // result is used without a further test.
  ASSERT_TRUE(waitFor([] { return GameObject::find(houseads::kInterstitialObject) != nullptr; }));
  GameObject* close = GameObject::find(houseads::kCloseButton);
  // The click goes through the UI system at the button's own place on the screen, as a player's
  // tap would, rather than calling the ad's code directly.
  ASSERT_TRUE(UiSystem::instance().clickAt(close->getComponent<RectTransform>()->screenRect().center()));
  ASSERT_TRUE(waitFor([&] { return ends > 0; }));
  // Gives the scene requested inside the handler one more frame to become the active one.
  run.frames(1);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(SceneManager::activeSceneName(), "AfterAd");
  EXPECT_NE(GameObject::find("AfterAdMarker"), nullptr);
  AdManager::OnAdEnd.unsubscribe(&ends);
}

TEST_F(MainThreadTest, SignInAndScoreCompletionsArriveOnTheMainThread) {
  GameServiceHandler& h = makeServicesObject();
  ASSERT_TRUE(waitFor([&] { return logs.contains("--orvek--Login"); }));
  EXPECT_EQ(h.GetServiceUserName(), "Tester");
  bool onMain = false;
  // One flag covers two conditions: a refused score or a completion on another thread leaves it
  // false, and waitFor then runs out.
  services->games().reportScore(7, "board", [&](bool ok) { onMain = ok && MainThread::isCurrent(); });
  ASSERT_TRUE(waitFor([&] { return onMain; }));
}

TEST_F(MainThreadTest, CloudLoadEventsAreRaisedOnTheMainThread) {
  int events = 0;
  // Starts true and is only ever narrowed, so a single event on the wrong thread is not hidden by
  // a later good one.
  bool onMain = true;
  CloudDB::OnCloudReadValue.subscribe(&events, [&](CloudPlayerData) {
    ++events;
    onMain = onMain && MainThread::isCurrent();
  });
  CloudDB::OnCloudErr.subscribe(&events, [&](std::string) {
    ++events;
    onMain = onMain && MainThread::isCurrent();
  });
  CloudDB& db = createObject("Cloud").addComponent<CloudDB>();
  db.init("sqlite:cloud-records.db");
  // The requests below are made only once the database has reported itself ready.
  ASSERT_TRUE(waitFor([&] { return logs.contains("Orvek--CloudDB ready"); }));
  db.StoreOnDB({"{}", ""}, "User_t");
  // "User_t" has just been stored and "User_none" has not, so one load should give a value and the
  // other an error. Both handlers count into the same variable, hence the wait for 2.
  db.LoadServerData("User_t");
  db.LoadServerData("User_none");
  ASSERT_TRUE(waitFor([&] { return events == 2; }));
  EXPECT_TRUE(onMain);
  CloudDB::OnCloudReadValue.unsubscribe(&events);
  CloudDB::OnCloudErr.unsubscribe(&events);
}

TEST_F(MainThreadTest, PushMessagesFromAnotherThreadArriveOnTheMainThread) {
  // Atomic because a wrongly delivered message would run the handler on the sender's thread; plain
  // variables would then be a data race instead of a clear failure.
  std::atomic<int> received{0};
  std::atomic<bool> onMain{true};
  services->push().addMessageReceived(&received, [&](PushMessage m) {
    onMain = onMain && MainThread::isCurrent() && m.from == "elsewhere";
    ++received;
  });
  std::thread sender([this] {
    for (int i = 0; i < 50; ++i) services->push().deliver({"elsewhere", std::to_string(i), "", "", {}});
  });
  // All 50 messages have been handed in before the main thread steps a frame to receive them. A
  // std::thread must also be joined before it is destroyed, or the program ends.
  sender.join();
  ASSERT_TRUE(waitFor([&] { return received == 50; }));
  EXPECT_TRUE(onMain);
  services->push().removeMessageReceived(&received);
}

}  // namespace
}  // namespace s3d
