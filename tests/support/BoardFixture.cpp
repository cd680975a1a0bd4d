/*
 * Sets up board game tests: puts the global settings back to their defaults, registers the scenes
 * and records board events in the fixture's lists and counter. A test calls loadBoard first,
 * because the accessors look objects up by name on each call and dereference what they find. It
 * then acts through tap and waits with runUntil, which measures its limit in game time.
 */
#include "support/BoardFixture.h"

#include "board/BoardEvents.h"
#include "board/MainGameObject.h"
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "board/SavedGame.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/input/InputQueue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "scenes/SceneTable.h"

namespace s3d::testing {

// These values are static and outlive a scene, so a change made by one test would carry over into
// the next. A new global setting that tests alter needs its default here too.
void restoreGameDefaults() {
  GameConfi::charMoveSpeed = 1;
  GameConfi::charPlayer1 = GameConfi::GameChars::Spider;
  GameConfi::charPlayer2 = GameConfi::GameChars::Minotaur;
  GameConfi::vol = 1.0f;
  GameConfi::isAdSkip = false;
  GameConfi::canAskfeedBack = false;
  GameConfi::ratedApp = false;
  GameConfi::isAppOpened = false;
  GameConfi::isMultiplayerGame = false;
  GameConfi::seats.clear();
  GameConfi::rules = {};
  GameConfi::gamesBegun = 0;
  GameConfi::firstSeatOfReplay = 0;
  DieApplyFource::enableClickNow = false;
  MainGameObject::multiPlayerMovementDone = 0;
  savedGame::enabled = true;
  // Drops a saved game left waiting by an earlier test.
  savedGame::pending.reset();
}

void BoardTest::SetUp() {
  EngineTest::SetUp();
  restoreGameDefaults();
  scenes::registerAll();
  BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t v) { values.push_back(v); });
  // The game time of each throw is stored, so tests can measure the gaps between throws.
  BoardEvents::dieThrown.subscribe(this, [this] { throwTimes.push_back(Time::time()); });
  BoardEvents::gameEnded.subscribe(this, [this](std::int32_t side) { winners.push_back(side); });
  BoardEvents::dieRescued.subscribe(this, [this] { ++rescues; });
}

// The callbacks hold this fixture's pointer, so they must be gone before it is destroyed.
void BoardTest::TearDown() {
  BoardEvents::dieValueReported.unsubscribe(this);
  BoardEvents::dieThrown.unsubscribe(this);
  BoardEvents::gameEnded.unsubscribe(this);
  BoardEvents::dieRescued.unsubscribe(this);
  EngineTest::TearDown();
}

void BoardTest::loadBoard() {
  SceneManager::loadScene("boardGame");
  run.frames(2);  // the load, then the first frame with every start
}

MainGameObject& BoardTest::controller() const {
  return *GameObject::find("MainGameObject")->getComponent<MainGameObject>();
}

// Goes through the controller, so side means the same here as in the game's own player lookup.
PlayerMovement& BoardTest::token(int side) const { return *controller().player(side)->getComponent<PlayerMovement>(); }

GameObject& BoardTest::die() const { return *GameObject::find("die"); }
DieApplyFource& BoardTest::thrower() const { return *die().getComponent<DieApplyFource>(); }
DisplayDieValue& BoardTest::reading() const { return *die().getComponent<DisplayDieValue>(); }
Rigidbody& BoardTest::dieBody() const { return *die().getComponent<Rigidbody>(); }
MoveCamera& BoardTest::camera() const { return *GameObject::find("Main Camera")->getComponent<MoveCamera>(); }
Text& BoardTest::label(const char* name) const { return *GameObject::find(name)->getComponent<Text>(); }
std::string BoardTest::turnLine() const { return label("userInfoText").text(); }
std::string BoardTest::bannerText() const { return label("turnBannerText").text(); }

// The middle of the screen: 1280 by 720 gives (640, 360).
void BoardTest::tap() { tap(Vec2(static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2)); }

void BoardTest::tap(Vec2 screenPoint) {
  // The pointer moves first so that the press lands on the given point.
  InputQueue::pointerMoved(screenPoint);
  InputQueue::mouseDown(0);
  // A frame runs between press and release, so the game sees the button down before it comes up.
  run.frames(1);
  InputQueue::mouseUp(0);
  run.frames(1);
}

bool BoardTest::runUntil(const std::function<bool()>& condition, double seconds) {
  const double end = Time::time() + seconds;
  // The loop also ends when time runs out, so the condition is asked once more to tell success
  // from a timeout. It may be called many times and should have no side effects.
  return run.until([&] { return condition() || Time::time() > end; }, 10'000'000) && condition();
}

double BoardTest::now() const { return Time::time(); }

}  // namespace s3d::testing
