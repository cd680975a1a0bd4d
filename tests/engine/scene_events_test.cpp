// The scene events: "loaded" once the new scene woke, "started" once its
// scripts started, and where work posted during a load lands between them.
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "support/EngineTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// Shared by the scripts and the event handlers, so one list shows how their calls interleave.
// SetUp empties it before each test.
std::vector<std::string> journal;

// A scene script that writes its callbacks into the journal.
class Member : public Script {
 public:
  using Script::Script;
  void awake() override { journal.push_back("awake"); }
  void onEnable() override { journal.push_back("onEnable"); }
  void start() override { journal.push_back("start"); }
  void fixedUpdate() override {
    // Consecutive fixed steps collapse into one entry, so the expected lists do not depend on how
    // many run in a row. Any other entry in between starts a new one.
    if (journal.empty() || journal.back() != "fixedUpdate") journal.push_back("fixedUpdate");
  }
  void update() override { journal.push_back("update"); }
};

// A long-lived script that waits for an advertisement with a time-out and
// drops the time-out when a scene loads, as the game's loading screen does.
class AdWaiter : public Script {
 public:
  explicit AdWaiter(GameObject& owner) : Script(owner) {
    // The operation is registered under a name in the constructor, so invokeRealtime, isInvoking
    // and cancelInvoke can refer to it by that string. The spelling must match in all of them.
    registerOperation("adWaitingTimeOut", [this] { ++timeOuts; });
  }
  // The script is its own subscription key, and onDestroy passes the same pair to unsubscribe.
  void awake() override { SceneManager::sceneLoaded.subscribe(this, &AdWaiter::destroyTimerOnLoad); }
  void onDestroy() override { SceneManager::sceneLoaded.unsubscribe(this, &AdWaiter::destroyTimerOnLoad); }
  void destroyTimerOnLoad(const void* sender, const SceneLoadedArgs& args) {
    senders.push_back(sender);
    loaded.push_back(args);
    cancelInvoke("adWaitingTimeOut");
  }
  int timeOuts = 0;
  std::vector<const void*> senders;
  std::vector<SceneLoadedArgs> loaded;
};

// Replaces its own scene while it wakes.
class Redirect : public Script {
 public:
  using Script::Script;
  // Asks for another scene before "detour" has finished waking, so "detour" is replaced before its
  // scripts could start.
  void awake() override { SceneManager::loadScene("menu"); }
};

// Only the address serves as the key, so unsubscribing must pass this same object; its value is
// not used.
const int kKey = 0;  // the journal handlers' subscription key

class SceneEventsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    journal.clear();
    // A scene's build index is its position here: boot 0, menu 1, level 2. "detour" is not in the
    // table and is loaded by name.
    SceneManager::setBuildIndexTable({"boot", "menu", "level"});
    SceneManager::registerScene("menu", [] { createObject("menu"); });
    SceneManager::registerScene("level", [] { createObject("level").addComponent<Member>(); });
    SceneManager::registerScene("detour", [] { createObject("detour").addComponent<Redirect>(); });
    SceneManager::sceneLoaded.subscribe(&kKey, [](const void*, const SceneLoadedArgs& a) {
      journal.push_back("loaded " + a.name);
    });
    SceneManager::sceneStarted.subscribe(&kKey, [](const void*, const SceneLoadedArgs& a) {
      journal.push_back("started " + a.name);
    });
    run.setFrameTime(0.02f);  // one fixed step a frame
  }
  void TearDown() override {
    // The events are static and outlive the fixture, so handlers left subscribed would pile up and
    // write each entry twice in the next test.
    SceneManager::sceneLoaded.unsubscribe(&kKey);
    SceneManager::sceneStarted.unsubscribe(&kKey);
    EngineTest::TearDown();
  }
};

TEST_F(SceneEventsTest, LoadedFollowsTheWakeAndStartedFollowsTheStartsBeforeAnyUpdate) {
  SceneManager::loadScene("level");
  run.frames(1);
  // The first frame ends with the scene awake and loaded. The start callbacks wait for the second
  // frame, where they come before the first fixed step and update.
  EXPECT_EQ(journal, (std::vector<std::string>{"awake", "onEnable", "loaded level"}));
  run.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"awake", "onEnable", "loaded level", "start", "started level",
                                               "fixedUpdate", "update"}));
  journal.clear();
  run.frames(3);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "started level"), 0) << "once per load";
}

TEST_F(SceneEventsTest, TheArgumentsNameTheSceneItsBuildIndexAndTheLoad) {
  GameObject& keeper = createObject("keeper");
  // Keeps the waiter alive across both loads, so it can collect the arguments of each.
  dontDestroyOnLoad(keeper);
  AdWaiter& waiter = keeper.addComponent<AdWaiter>();
  SceneManager::loadScene("level");
  run.frames(1);
  // Loads by build index; 1 is "menu" in the fixture's table.
  SceneManager::loadScene(1);
  run.frames(1);
  ASSERT_EQ(waiter.loaded.size(), 2u);
  EXPECT_EQ(waiter.loaded[0].name, "level");
  EXPECT_EQ(waiter.loaded[0].buildIndex, 2);
  EXPECT_EQ(waiter.loaded[1].name, "menu");
  EXPECT_EQ(waiter.loaded[1].buildIndex, 1);
  // The counts are compared with each other, not with fixed numbers, so loads made earlier do not
  // matter.
  EXPECT_EQ(waiter.loaded[1].loadCount, waiter.loaded[0].loadCount + 1);
  EXPECT_EQ(waiter.senders, (std::vector<const void*>{nullptr, nullptr}));
}

TEST_F(SceneEventsTest, ALoadCancelsTheTimeOutOfAnAdvertisementWait) {
  GameObject& keeper = createObject("keeper");
  dontDestroyOnLoad(keeper);
  AdWaiter& waiter = keeper.addComponent<AdWaiter>();
  waiter.invokeRealtime("adWaitingTimeOut", 1.0f);
  // Five frames of 0.02 s make 0.1 s, well short of the 1 s time-out, so it is still pending when
  // the load begins. The 120 frames afterwards make 2.4 s, enough for it to have fired had it not
  // been cancelled.
  run.frames(5);
  SceneManager::loadScene("menu");
  run.frames(1);
  EXPECT_FALSE(waiter.isInvoking("adWaitingTimeOut"));
  run.frames(120);
  EXPECT_EQ(waiter.timeOuts, 0);
}

// Subscribes and never unsubscribes.
class Forgetful : public Script {
 public:
  using Script::Script;
  void awake() override { SceneManager::sceneLoaded.subscribe(this, &Forgetful::onLoaded); }
  void onLoaded(const void*, const SceneLoadedArgs&) { ++calls; }
  // Static, because the script itself is gone with its scene by the time the test reads the count.
  static inline int calls = 0;
};

TEST_F(SceneEventsTest, AHandlerOnAScriptOfTheUnloadedSceneIsNotCalled) {
  createObject("old").addComponent<Forgetful>();
  SceneManager::loadScene("menu");
  run.frames(2);
  EXPECT_EQ(Forgetful::calls, 0);
}

TEST_F(SceneEventsTest, ASceneReplacedWhileItWakesIsLoadedButNeverStarted) {
  SceneManager::loadScene("detour");
  run.frames(2);
  // "detour" has a loaded entry but no started one, and the scene that replaced it gets both.
  EXPECT_EQ(journal, (std::vector<std::string>{"loaded detour", "loaded menu", "started menu"}));
  EXPECT_EQ(SceneManager::activeSceneName(), "menu");
}

TEST_F(SceneEventsTest, WorkPostedDuringALoadCanBeHeldUntilTheSceneHasStarted) {
  // A network client holds what arrives between "loaded" and "started" and
  // hands it on at "started": the new scene's scripts have run start, and
  // update has not run yet.
  static std::vector<std::string> held;
  // Static storage lets the handlers below use these without captures. It also outlives a single
  // run of the test, hence the explicit reset.
  static bool holding = false;
  held.clear();
  holding = false;
  const int clientKey = 0;
  // Stands in for the client's receive path: a message is queued while a load is under way and
  // otherwise goes straight to the journal.
  auto arrive = [](std::string message) {
    if (holding) {
      held.push_back(std::move(message));
    } else {
      journal.push_back(std::move(message));
    }
  };
  SceneManager::sceneLoaded.subscribe(&clientKey, [](const void*, const SceneLoadedArgs&) { holding = true; });
  // Holding ends before the queue is handed on. This handler was subscribed after the fixture's,
  // and the expected journal has "started level" ahead of the held message.
  SceneManager::sceneStarted.subscribe(&clientKey, [](const void*, const SceneLoadedArgs&) {
    holding = false;
    // The prefix marks a message that went through the queue; one that arrived directly would
    // appear as plain "throw".
    for (std::string& m : held) journal.push_back("message " + m);
    held.clear();
  });
  SceneManager::loadScene("level");
  run.frames(1);
  // Posted between the two frames, after "loaded" and before "started". The entry "message throw"
  // shows that the posted work ran while holding was still true.
  MainThread::post([arrive] { arrive("throw"); });
  run.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"awake", "onEnable", "loaded level", "start", "started level",
                                               "message throw", "fixedUpdate", "update"}));
  SceneManager::sceneLoaded.unsubscribe(&clientKey);
  SceneManager::sceneStarted.unsubscribe(&clientKey);
}

}  // namespace
}  // namespace s3d
