// The plane an online throw's die falls through: it turns the die to show
// the imposed number and stops its spin, once per number.
#include "dice/DisplayDieValue.h"
#include "engine/core/EngineKeyMaker.h"
#include "platform/core/GameObject.h"
#include "platform/math/Euler.h"
#include "platform/math/VectorMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

class DieTriggerPlaneTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
    plane = &createObject("setDiceValuePlne");
    plane->addComponent<BoxCollider>(Vec3(4, 0.05f, 4)).setIsTrigger(true);
    board = &createObject("board");
    board->addComponent<BoxCollider>(Vec3(4, 0.05f, 4)).setIsTrigger(true);
  }
  // The die tumbling in the air, as after the throw's push.
  void tumble() {
    dieBody().setRotation(quatFromEuler(Vec3(33, 71, 12)));
    dieBody().setAngularVelocity(Vec3(4, -5, 6));
  }
  void enters(GameObject& object) { reading().runOnTriggerEnter(kEngineKey, *object.getComponent<Collider>()); }
  bool showsFace(int value) const {
    return angleBetween(dieBody().rotation(), quatFromEuler(reading().faceAngles().at(value))) < 0.5f;
  }
  float spin() const { return glm::length(dieBody().angularVelocity()); }

  GameObject* plane = nullptr;
  GameObject* board = nullptr;
};

TEST_F(DieTriggerPlaneTest, TurnsTheDieToTheImposedNumberOnceAndStopsItsSpin) {
  // No number imposed (a throw against the computer): the plane does nothing.
  tumble();
  enters(*plane);
  EXPECT_GT(spin(), 1.0f);
  EXPECT_FALSE(showsFace(4));

  reading().setDiceValue(4);
  enters(*board);  // only the plane turns the die
  EXPECT_GT(spin(), 1.0f);
  enters(*plane);
  EXPECT_EQ(spin(), 0.0f);
  EXPECT_TRUE(showsFace(4));

  // A second pass through the plane for the same number leaves the die be.
  tumble();
  enters(*plane);
  EXPECT_GT(spin(), 1.0f);
  EXPECT_FALSE(showsFace(4));

  // The next imposed number arms the plane again.
  reading().setDiceValue(2);
  enters(*plane);
  EXPECT_EQ(spin(), 0.0f);
  EXPECT_TRUE(showsFace(2));
}

}  // namespace
}  // namespace s3d::testing
