// The script lifecycle and the frame order.
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

std::vector<std::string> journal;

// Writes every callback it receives into the journal as "name:callback".
class Recorder : public Script {
 public:
  explicit Recorder(GameObject& owner) : Script(owner) {
    registerOperation("scheduled", [this] { note("scheduled"); });
  }
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("lateUpdate"); }
  void fixedUpdate() override {
    if (noteFixedSteps) note("fixedUpdate");
  }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
  void note(const std::string& what) { journal.push_back(gameObject().name() + ":" + what); }
  // Fixed steps depend on how frame times add up; only the frame-order
  // test wants them in the journal.
  static inline bool noteFixedSteps = false;
};

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    journal.clear();
    Recorder::noteFixedSteps = false;
  }
  std::vector<std::string> take() { return std::exchange(journal, {}); }
};

TEST_F(LifecycleTest, AddingToAnActiveObjectWakesAndEnablesAtOnceThenStartsBeforeTheFirstUpdate) {
  Recorder::noteFixedSteps = true;
  GameObject& a = createObject("a");
  a.addComponent<Recorder>();
  EXPECT_EQ(take(), (std::vector<std::string>{"a:awake", "a:onEnable"}));
  // 0.02 s frames: exactly one fixed step per frame.
  run.setFrameTime(0.02f);
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"a:start", "a:fixedUpdate", "a:update", "a:lateUpdate"}));
}

TEST_F(LifecycleTest, ScheduledCallsAndRoutinesRunAfterUpdateAndBeforeLateUpdate) {
  GameObject& a = createObject("a");
  auto& r = a.addComponent<Recorder>();
  run.frames(1);
  take();
  r.invoke("scheduled", 0);
  r.startRoutine([](Recorder* self) -> Routine {
    co_await NextFrame{};
    self->note("routine");
  }(&r));
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"a:update", "a:scheduled", "a:routine", "a:lateUpdate"}));
}

// Makes a new object with a Recorder during its own update.
class Spawner : public Script {
 public:
  using Script::Script;
  void update() override {
    if (!spawned) {
      spawned = true;
      createObject("child").addComponent<Recorder>();
    }
  }
  bool spawned = false;
};

TEST_F(LifecycleTest, AnObjectMadeDuringUpdateStartsBeforeItsFirstUpdateInTheNextFrame) {
  createObject("spawner").addComponent<Spawner>();
  run.frames(1);
  // Awake at creation; nothing more until it has started.
  EXPECT_EQ(take(), (std::vector<std::string>{"child:awake", "child:onEnable"}));
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"child:start", "child:update", "child:lateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndEmptiesReferences) {
  GameObject& a = createObject("a");
  auto& r = a.addComponent<Recorder>();
  GameObject& child = createObject("kid", &a.transform());
  child.addComponent<Recorder>();
  Ref<Recorder> ref(r);
  Ref<GameObject> childRef(child);
  run.frames(1);
  take();
  destroy(a);
  EXPECT_TRUE(ref) << "the object lives until the frame ends";
  run.frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef) << "children go with their parent";
  // No update for an object marked for destruction; every onDisable, then every onDestroy.
  EXPECT_EQ(take(), (std::vector<std::string>{"a:onDisable", "kid:onDisable", "a:onDestroy", "kid:onDestroy"}));
  EXPECT_EQ(GameObject::find("a"), nullptr);
}

TEST_F(LifecycleTest, DeactivatingDisablesTheSubtreeAndReactivatingEnablesWithoutASecondAwake) {
  GameObject& parent = createObject("p");
  GameObject& child = createObject("c", &parent.transform());
  child.addComponent<Recorder>();
  run.frames(1);
  take();
  parent.setActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  run.frames(1);
  parent.setActive(true);
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"c:onDisable", "c:onEnable", "c:update", "c:lateUpdate"}));
}

TEST_F(LifecycleTest, AScriptOnAnInactiveObjectWakesWhenTheObjectIsFirstActivated) {
  GameObject& a = createObject("a");
  a.setActive(false);
  a.addComponent<Recorder>();
  run.frames(2);
  EXPECT_TRUE(take().empty());
  a.setActive(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"a:awake", "a:onEnable"}));
}

TEST_F(LifecycleTest, ADisabledScriptGetsNoUpdateAndStartsWhenEnabled) {
  GameObject& a = createObject("a");
  auto& r = a.addComponent<Recorder>();
  r.setEnabled(false);
  take();
  run.frames(2);
  EXPECT_TRUE(take().empty());
  r.setEnabled(true);
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"a:onEnable", "a:start", "a:update", "a:lateUpdate"}));
}

// What activeInHierarchy must answer: the object and every ancestor active.
bool activeUpToTheRoot(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    if (!t->gameObject().activeSelf()) return false;
  }
  return true;
}

TEST_F(LifecycleTest, TheActiveFlagOfTheHierarchyFollowsEveryDeactivationAndReparenting) {
  // a > b > c and a lone d; each step changes the hierarchy, and after each
  // every object answers as a walk to its root would, and c's script runs
  // its update exactly when c is active in the hierarchy.
  struct Step {
    const char* what;
    std::function<void(GameObject&, GameObject&, GameObject&, GameObject&)> change;
    bool cActive;
  };
  const std::vector<Step> steps{
      {"the grandparent goes off", [](auto& a, auto&, auto&, auto&) { a.setActive(false); }, false},
      {"and on again", [](auto& a, auto&, auto&, auto&) { a.setActive(true); }, true},
      {"c itself goes off", [](auto&, auto&, auto& c, auto&) { c.setActive(false); }, false},
      {"the grandparent off and on leaves c off",
       [](auto& a, auto&, auto&, auto&) {
         a.setActive(false);
         a.setActive(true);
       },
       false},
      {"c on again", [](auto&, auto&, auto& c, auto&) { c.setActive(true); }, true},
      {"d goes off", [](auto&, auto&, auto&, auto& d) { d.setActive(false); }, true},
      {"b moves under the inactive d",
       [](auto&, auto& b, auto&, auto& d) { b.transform().setParent(&d.transform()); }, false},
      {"d on again", [](auto&, auto&, auto&, auto& d) { d.setActive(true); }, true},
      {"d off, then b out to the root",
       [](auto&, auto& b, auto&, auto& d) {
         d.setActive(false);
         b.transform().setParent(nullptr);
       },
       true},
      {"c under the inactive d keeps its own flag on",
       [](auto&, auto&, auto& c, auto& d) { c.transform().setParent(&d.transform(), false); }, false},
      {"c back under b", [](auto&, auto& b, auto& c, auto&) { c.transform().setParent(&b.transform()); }, true},
  };
  GameObject& a = createObject("a");
  GameObject& b = createObject("b", &a.transform());
  GameObject& c = createObject("c", &b.transform());
  GameObject& d = createObject("d");
  c.addComponent<Recorder>();
  run.frames(1);
  take();
  for (const Step& step : steps) {
    step.change(a, b, c, d);
    for (GameObject* o : {&a, &b, &c, &d}) {
      EXPECT_EQ(o->activeInHierarchy(), activeUpToTheRoot(*o)) << step.what << ": " << o->name();
    }
    EXPECT_EQ(c.activeInHierarchy(), step.cActive) << step.what;
    take();
    run.frames(1);
    const std::vector<std::string> ran = take();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "c:update"), step.cActive ? 1 : 0) << step.what;
  }
  // Made under an inactive parent, an object is inactive from the start.
  d.setActive(false);
  GameObject& e = createObject("e", &d.transform());
  EXPECT_FALSE(e.activeInHierarchy());
}

TEST_F(LifecycleTest, TheUpdatePassKeepsTheOrderOfCreationPastScriptsWithoutAnUpdate) {
  // Scripts with no update of their own, between those with one, are left
  // out of the pass once seen; those added later, or enabled again, take
  // their place in the order.
  GameObject& a = createObject("a");
  a.addComponent<Recorder>();
  createObject("plain1").addComponent<Script>();
  GameObject& b = createObject("b");
  auto& bScript = b.addComponent<Recorder>();
  createObject("plain2").addComponent<Script>();
  run.frames(2);
  take();
  bScript.setEnabled(false);
  GameObject& c = createObject("c");
  c.addComponent<Recorder>();
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"b:onDisable", "c:awake", "c:onEnable", "c:start", "a:update",
                                              "c:update", "a:lateUpdate", "c:lateUpdate"}));
  bScript.setEnabled(true);
  run.frames(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"b:onEnable", "a:update", "b:update", "c:update", "a:lateUpdate",
                                              "b:lateUpdate", "c:lateUpdate"}));
}

// Runs an action on others once, from its update, when armed.
class Actor : public Script {
 public:
  using Script::Script;
  std::function<void()> action;
  void update() override {
    if (!action) return;
    journal.push_back("actor:act");
    std::exchange(action, {})();
  }
};

TEST_F(LifecycleTest, AChangeMadeInTheUpdatePassHoldsForTheRestOfThatPass) {
  // A script that enables, disables, activates, deactivates or destroys
  // another decides at once whether that one runs later in the same pass,
  // and the pass goes on in its order past it.
  struct Case {
    const char* what;
    bool startsOn;  // the target (enabled, active) before the action
    std::function<void(GameObject& target, Recorder& script)> act;
    std::vector<std::string> journal;
  };
  const std::vector<Case> cases = {
      {"disable", true, [](GameObject&, Recorder& r) { r.setEnabled(false); },
       {"actor:act", "b:onDisable", "c:update", "c:lateUpdate"}},
      {"enable", false, [](GameObject&, Recorder& r) { r.setEnabled(true); },
       {"actor:act", "b:onEnable", "b:update", "c:update", "b:lateUpdate", "c:lateUpdate"}},
      {"deactivate", true, [](GameObject& o, Recorder&) { o.setActive(false); },
       {"actor:act", "b:onDisable", "c:update", "c:lateUpdate"}},
      {"activate", false, [](GameObject& o, Recorder&) { o.setActive(true); },
       {"actor:act", "b:onEnable", "b:update", "c:update", "b:lateUpdate", "c:lateUpdate"}},
      {"destroy", true, [](GameObject& o, Recorder&) { destroy(o); },
       {"actor:act", "c:update", "c:lateUpdate", "b:onDisable", "b:onDestroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::get().reset();
    auto& actor = createObject("actor").addComponent<Actor>();
    GameObject& b = createObject("b");
    auto& target = b.addComponent<Recorder>();
    createObject("c").addComponent<Recorder>();
    run.frames(2);  // every one has started
    if (!c.startsOn && std::string(c.what) == "enable") target.setEnabled(false);
    if (!c.startsOn && std::string(c.what) == "activate") b.setActive(false);
    run.frames(2);  // the passes have seen the target off, or on
    take();
    actor.action = [&] { c.act(b, target); };
    run.frames(1);
    EXPECT_EQ(take(), c.journal);
  }
}

// A scene object whose field is set by the scene builder after it is added.
class NeedsField : public Script {
 public:
  using Script::Script;
  void awake() override { seenInAwake = field; }
  int field = 0;
  int seenInAwake = -1;
};

TEST_F(LifecycleTest, SceneLoadsHappenAtTheEndOfTheFrameKeepSurvivorsAndWakeAfterTheBuild) {
  Ref<NeedsField> built;
  SceneManager::registerScene("first", [] { createObject("first-object"); });
  SceneManager::registerScene("second", [&] {
    auto& s = createObject("second-object").addComponent<NeedsField>();
    s.field = 7;  // set after addComponent, as a scene's settings are
    built = s;
  });
  ASSERT_TRUE(SceneManager::loadScene("first"));
  run.frames(1);
  GameObject& survivor = createObject("survivor");
  dontDestroyOnLoad(survivor);
  GameObject& child = createObject("survivor-child", &survivor.transform());
  Ref<GameObject> childRef(child);

  ASSERT_TRUE(SceneManager::loadScene("second"));
  EXPECT_NE(GameObject::find("first-object"), nullptr) << "nothing changes before the frame ends";
  run.frames(1);
  EXPECT_EQ(SceneManager::activeSceneName(), "second");
  EXPECT_EQ(GameObject::find("first-object"), nullptr);
  EXPECT_NE(GameObject::find("survivor"), nullptr);
  EXPECT_TRUE(childRef) << "a survivor's children survive with it";
  ASSERT_TRUE(built);
  EXPECT_EQ(built->seenInAwake, 7) << "awake must run after the builder has set the fields";
}

TEST_F(LifecycleTest, UnknownScenesAndBuildIndicesAreRefusedWithALogLine) {
  log::LogCapture capture;
  SceneManager::setBuildIndexTable({"zero"});
  EXPECT_FALSE(SceneManager::loadScene("nowhere"));
  EXPECT_FALSE(SceneManager::loadScene(5));
  EXPECT_FALSE(SceneManager::loadPending());
  EXPECT_TRUE(capture.contains("nowhere"));
  EXPECT_TRUE(capture.contains("build index 5"));
}

// Destroys its own object in awake, as a second copy of a singleton does.
class SelfDestroying : public Script {
 public:
  using Script::Script;
  void awake() override { destroy(gameObject()); }
  void start() override { started = true; }
  static inline bool started = false;
};

TEST_F(LifecycleTest, AnObjectDestroyedWhileItsSceneWakesIsGoneBeforeTheNextFrameStarts) {
  SceneManager::registerScene("dup", [] { createObject("dup").addComponent<SelfDestroying>(); });
  SceneManager::loadScene("dup");
  run.frames(1);
  EXPECT_EQ(GameObject::find("dup"), nullptr);
  run.frames(1);
  EXPECT_FALSE(SelfDestroying::started);
}

}  // namespace
}  // namespace s3d
