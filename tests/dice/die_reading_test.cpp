// Reading the face of a resting die, the stuck rescue, and the landing
// sound, on a board with only the die.
#include "board/BoardEvents.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/math/Euler.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/BoardScene.h"
#include "support/EngineTest.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

class DieRigTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t v) { values.push_back(v); });
    BoardEvents::dieRescued.subscribe(this, [this] { ++rescues; });
    SceneManager::registerScene("rig", [] { scenes::board::buildDieRig(scenes::board::boardDie()); });
    SceneManager::loadScene("rig");
    run.frames(2);
    die = GameObject::find("die");
    body = die->getComponent<Rigidbody>();
    reading = die->getComponent<DisplayDieValue>();
  }
  void TearDown() override {
    BoardEvents::dieValueReported.unsubscribe(this);
    BoardEvents::dieRescued.unsubscribe(this);
    EngineTest::TearDown();
  }
  // Puts the die down at rest at a point of the board with a face up.
  void placeWithFaceUp(int face, Vec3 at = {3.5f, 0, 3.5f}) {
    at.y = scenes::board::boardDie().size / 2 + 0.001f;
    body->setPosition(at);
    body->setRotation(quatFromEuler(reading->faceAngles().at(face)));
    body->setVelocity({0, 0, 0});
    body->setAngularVelocity({0, 0, 0});
  }
  void setMarkersActive(bool active) {
    for (int face = 1; face <= 6; ++face) {
      die->transform().find("dieFace" + std::to_string(face))->gameObject().setActive(active);
    }
  }
  bool runUntilAsleep(double seconds) {
    return run.until([&] { return body->isSleeping(); }, static_cast<std::int64_t>(seconds * 60));
  }

  GameObject* die = nullptr;
  Rigidbody* body = nullptr;
  DisplayDieValue* reading = nullptr;
  std::vector<int> values;
  int rescues = 0;
};

class FaceUp : public DieRigTest, public ::testing::WithParamInterface<int> {};

TEST_P(FaceUp, ADieAtRestReportsItsTopFaceExactlyOnce) {
  const int face = GetParam();
  placeWithFaceUp(face);
  ASSERT_TRUE(runUntilAsleep(5));
  reading->chekForDiceFaceValue();
  run.seconds(7);  // past the time of the stuck rescue
  EXPECT_EQ(values, std::vector<int>{face});
  EXPECT_EQ(reading->currentValue, face);
  EXPECT_EQ(rescues, 0);
  EXPECT_FALSE(reading->isInvoking("checkForDiceStuck"));
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceUp, ::testing::Range(1, 7));

TEST_F(DieRigTest, NothingIsReportedWhileTheDieIsNotWatched) {
  placeWithFaceUp(4);
  run.seconds(3);
  EXPECT_TRUE(values.empty());
}

TEST_F(DieRigTest, AnUnreadDieIsMovedHomeAfterFiveSecondsAndReadWhenItRestsAgain) {
  placeWithFaceUp(3);
  ASSERT_TRUE(runUntilAsleep(5));
  setMarkersActive(false);  // no face can be read where it lies
  const Quat turned = body->rotation();
  reading->chekForDiceFaceValue();
  const double watched = Time::time();
  ASSERT_TRUE(run.until([&] { return rescues == 1; }, 600));
  EXPECT_NEAR(Time::time() - watched, 5.0, 1.5 / 60);
  // Checked in the frame of the rescue, before the next physics step.
  EXPECT_EQ(body->position(), reading->homePosition());
  // Only the position: the orientation is the one it lay with.
  EXPECT_LT(glm::length(glm::vec4(body->rotation().x - turned.x, body->rotation().y - turned.y,
                                  body->rotation().z - turned.z, body->rotation().w - turned.w)),
            1e-3f);
  EXPECT_TRUE(values.empty());
  setMarkersActive(true);
  ASSERT_TRUE(run.until([&] { return !values.empty(); }, 600));
  run.seconds(6);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(rescues, 1);
}

TEST_F(DieRigTest, ADieThatRestsUnreadAgainAfterARescueIsRescuedAgain) {
  // One rescue per throw would leave a die that lands unreadable twice
  // unread for ever, and the game waiting for a number that never comes.
  placeWithFaceUp(5);
  ASSERT_TRUE(runUntilAsleep(5));
  setMarkersActive(false);
  reading->chekForDiceFaceValue();
  run.seconds(15.1);
  EXPECT_EQ(rescues, 3);
  setMarkersActive(true);
  ASSERT_TRUE(run.until([&] { return !values.empty(); }, 600));
  run.seconds(10);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(rescues, 3);  // reading it ends the rescues
}

TEST_F(DieRigTest, AHitOnTheFaceLayerWithoutANumberLeavesTheDieUnread) {
  placeWithFaceUp(2);
  ASSERT_TRUE(runUntilAsleep(5));
  setMarkersActive(false);
  GameObject& stray = createObject("stray");
  stray.setLayer(Layers::nameToLayer("DieValue"));
  stray.transform().setPosition(body->position() + Vec3(0, 2, 0));
  stray.addComponent<BoxCollider>(Vec3(0.5f, 0.1f, 0.5f));
  log::LogCapture capture;
  reading->chekForDiceFaceValue();
  run.seconds(1);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(capture.count("carries no face number"), 1);
}

TEST_F(DieRigTest, TheLandingSoundPlaysOnTheBoardOnly) {
  AudioSystem::instance().clearEvents();
  GameObject& shelf = createObject("shelf");
  shelf.transform().setPosition({3, 1, 3});
  shelf.addComponent<BoxCollider>(Vec3(2, 0.2f, 2));
  body->setPosition({3, 1.8f, 3});
  body->setRotation(kIdentity);
  ASSERT_TRUE(runUntilAsleep(8));
  EXPECT_EQ(body->position().y > 1.0f, true) << "the die rests on the shelf";
  EXPECT_EQ(AudioSystem::instance().timesStarted("die", "dieLand"), 0);

  body->setPosition({7, 1.5f, 7});
  ASSERT_TRUE(runUntilAsleep(8));
  EXPECT_GE(AudioSystem::instance().timesStarted("die", "dieLand"), 1);
}

}  // namespace
}  // namespace s3d::testing
