// Static events: snapshot raises, removal by target and method, destroyed
// targets skipped, and no handler lost when threads change the list at once.
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"
#include "support/EngineTest.h"

#include <atomic>
#include <thread>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// Both handlers append to one vector owned by the test, so a single sequence shows who ran, in
// what order and through which method. With id 2 and value 5, onValue stores 2 * 100 + 5 = 205 and
// other stores -205.
struct Listener {
  std::vector<int>* seen;
  int id;
  void onValue(int v) { seen->push_back(id * 100 + v); }
  void other(int v) { seen->push_back(-(id * 100 + v)); }
};

TEST(StaticEvent, RaisingWithNoSubscribersDoesNothing) {
  StaticEvent<int> event;
  event.raise(1);
  EXPECT_TRUE(event.empty());
}

TEST(StaticEvent, HandlersRunInSubscriptionOrderAndAreRemovedByTargetAndMethod) {
  std::vector<int> seen;
  Listener a{&seen, 1}, b{&seen, 2};
  StaticEvent<int> event;
  event.subscribe(&a, &Listener::onValue);
  event.subscribe(&b, &Listener::onValue);
  event.subscribe(&a, &Listener::other);
  event.raise(5);
  EXPECT_EQ(seen, (std::vector<int>{105, 205, -105}));

  seen.clear();
  event.unsubscribe(&a, &Listener::onValue);  // only this pair goes
  event.unsubscribe(&b, &Listener::other);    // never subscribed: nothing happens
  event.raise(6);
  EXPECT_EQ(seen, (std::vector<int>{206, -106}));
}

TEST(StaticEvent, AHandlerThatUnsubscribesDuringARaiseDoesNotDisturbTheSnapshot) {
  StaticEvent<> event;
  int calls = 0;
  struct SelfRemover {
    StaticEvent<>* e;
    int* calls;
    void run() {
      ++*calls;
      e->unsubscribe(this, &SelfRemover::run);
    }
  } first{&event, &calls}, second{&event, &calls};
  event.subscribe(&first, &SelfRemover::run);
  event.subscribe(&second, &SelfRemover::run);
  // Removing itself mid-raise must not make the walk skip the next handler, so calls reaches 2
  // here. The second raise then finds no handlers and leaves it at 2.
  event.raise();
  EXPECT_EQ(calls, 2);
  event.raise();
  EXPECT_EQ(calls, 2);
}

class ScriptListener : public Script {
 public:
  using Script::Script;
  void onRaised() { ++calls; }
  int calls = 0;
};

class StaticEventWithScripts : public EngineTest {};

TEST_F(StaticEventWithScripts, AHandlerWhoseScriptWasDestroyedIsSkipped) {
  // Static storage keeps the event alive after the test body, so it is cleared at both ends.
  // Otherwise a repeated run in one process would still hold pointers to scripts from the run
  // before.
  static StaticEvent<> event;
  event.clear();
  auto& doomed = createObject("doomed").addComponent<ScriptListener>();
  auto& alive = createObject("alive").addComponent<ScriptListener>();
  event.subscribe(&doomed, &ScriptListener::onRaised);
  event.subscribe(&alive, &ScriptListener::onRaised);
  destroy(doomed.gameObject());
  run.frames(1);
  event.raise();  // must not touch the destroyed script
  EXPECT_EQ(alive.calls, 1);
  event.clear();
}

TEST(StaticEvent, SubscribersFromManyThreadsAtOnceAreAllKept) {
  StaticEvent<int> event;
  constexpr int kThreads = 6;
  constexpr int kPerThread = 200;
  std::vector<int> sink;
  // Subscriptions are made by address, so every vector is filled before the first thread starts; a
  // later push_back could reallocate and leave the event with stale pointers.
  std::vector<std::vector<Listener>> listeners(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) listeners[t].push_back({&sink, t * kPerThread + i});
  }
  // The threads spin on this flag so that they start changing the list together rather than one
  // after another.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      // Every thread adds all of its listeners and removes every other one.
      for (auto& l : listeners[t]) event.subscribe(&l, &Listener::onValue);
      for (int i = 0; i < kPerThread; i += 2) event.unsubscribe(&listeners[t][i], &Listener::onValue);
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  // Each thread removes the even indices 0 to 198, which is 100 of its 200, so 6 * 200 / 2 = 600
  // must remain.
  EXPECT_EQ(event.count(), static_cast<std::size_t>(kThreads * kPerThread / 2));
}

}  // namespace
}  // namespace s3d

#include "platform/core/MainThread.h"

namespace s3d {
namespace {

class MainThreadTest : public EngineTest {};

TEST_F(MainThreadTest, WorkPostedFromAnotherThreadRunsOnTheMainThreadAtTheNextFrame) {
  std::atomic<int> ranOnMain{0};
  std::atomic<int> ranElsewhere{0};
  std::thread worker([&] {
    EXPECT_FALSE(MainThread::isCurrent());
    for (int i = 0; i < 10; ++i) {
      MainThread::post([&] { (MainThread::isCurrent() ? ranOnMain : ranElsewhere)++; });
    }
  });
  // Joining first means all ten jobs are already posted, so the zero below cannot come from a
  // worker that was merely slow.
  worker.join();
  EXPECT_EQ(ranOnMain, 0) << "nothing runs before the frame";
  run.frames(1);
  EXPECT_EQ(ranOnMain, 10);
  EXPECT_EQ(ranElsewhere, 0);
}

}  // namespace
}  // namespace s3d
