/*
 * Builds the long-lived service objects, loads scenes, and drives them with queued pointer and key
 * events, running a frame after each press and each release so the scripts see both. boot() fills
 * the handler and save pointers, which are null before it. click() finds its button through
 * button() and queues nothing when that button is missing or covered.
 */
#include "screens/ScreensFixture.h"

#include "engine/input/InputQueue.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/net/Network.h"
#include "platform/ui/Button.h"
#include "scenes/SceneTable.h"
#include "services/GameAnalytics.h"
#include "services/GameServiceHandler.h"
#include "services/SaveManager.h"
#include "support/BoardFixture.h"

namespace s3d::testing {

void ScreensTest::SetUp() {
  ServicesTest::SetUp();
  // Restored here as well as in TearDown, so a test starts from the defaults whatever ran before
  // it.
  restoreGameDefaults();
  scenes::registerAll();
}

void ScreensTest::TearDown() {
  restoreGameDefaults();
  ServicesTest::TearDown();
}

void ScreensTest::boot() {
  handler = &makeServicesObject();
  save = &createObject("SaveManager").addComponent<SaveManager>();
  createObject("GameAnalytics").addComponent<GameAnalytics>();
  run.frames(1);
  finishSignIn();
}

void ScreensTest::load(const std::string& scene) {
  // A failed assertion returns from load() alone; the calling test carries on.
  ASSERT_TRUE(SceneManager::loadScene(scene));
  run.frames(2);
  ASSERT_EQ(SceneManager::activeSceneName(), scene);
}

Button* ScreensTest::button(const std::string& operation) const { return UiSystem::instance().findButton(operation); }

bool ScreensTest::click(const std::string& operation) {
  Button* b = button(operation);
  if (!b || !UiSystem::instance().reachable(*b)) return false;
  InputQueue::pointerMoved(UiSystem::aimPoint(*b));
  InputQueue::mouseDown(0);
  run.frames(1);
  InputQueue::mouseUp(0);
  run.frames(1);
  return true;
}

void ScreensTest::releaseKey(Key key) {
  InputQueue::keyDown(key);
  run.frames(1);
  InputQueue::keyUp(key);
  run.frames(1);
}

bool ScreensTest::shown(const char* objectName) const {
  GameObject* o = GameObject::find(objectName);
  return o != nullptr && o->activeInHierarchy();
}

ConnectedRoomService::ConnectedRoomService() { Network::setService(this); }
ConnectedRoomService::~ConnectedRoomService() { Network::setService(nullptr); }

}  // namespace s3d::testing
