// Contact-begin and trigger-begin callbacks: once per new pair, to the
// scripts of both objects, again only after the pair has come apart.
#include <algorithm>

#include "PhysicsScene.h"
#include "platform/physics/Physics.h"

namespace s3d {
namespace {

using testing::PhysicsTest;
using testing::Recorder;

class ContactTest : public PhysicsTest {};

TEST_F(ContactTest, ALandingCallsBothSidesOnceAndAFreshLandingAgain) {
  GameObject& floor = board();
  auto& floorLog = floor.addComponent<Recorder>();
  Rigidbody& body = ball("ball", {1, 2, 0}, 0.25f);
  auto& ballLog = body.gameObject().addComponent<Recorder>();

  run.frames(150);
  ASSERT_EQ(ballLog.collidedWith(), std::vector<std::string>{"board"});
  ASSERT_EQ(floorLog.collidedWith(), std::vector<std::string>{"ball"});
  const Collision& onBall = ballLog.collisions[0];
  EXPECT_FALSE(onBall.rigidbody) << "the board has no body";
  EXPECT_EQ(onBall.collider.get(), floor.getComponent<BoxCollider>());
  EXPECT_NEAR(glm::length(onBall.normal - Vec3(0, 1, 0)), 0, 0.05f) << "from the board toward the ball";
  EXPECT_LT(onBall.relativeVelocity.y, -5.0f) << "falling 1.75 units gives about 5.9 per second";
  EXPECT_NEAR(onBall.point.y, 0, 0.05f);
  EXPECT_GE(onBall.contactCount, 1);
  const Collision& onBoard = floorLog.collisions[0];
  EXPECT_EQ(onBoard.rigidbody.get(), &body);
  EXPECT_EQ(onBoard.gameObject.get(), &body.gameObject());
  EXPECT_NEAR(glm::length(onBoard.normal + onBall.normal), 0, 1e-5f);
  EXPECT_NEAR(glm::length(onBoard.relativeVelocity + onBall.relativeVelocity), 0, 1e-5f);

  // Resting on the board is not a new contact, asleep or awake.
  run.frames(100);
  EXPECT_EQ(ballLog.collisions.size(), 1u);

  body.setPosition({1, 2, 0});
  run.frames(150);
  EXPECT_EQ(ballLog.collidedWith(), (std::vector<std::string>{"board", "board"}));
  EXPECT_EQ(floorLog.collisions.size(), 2u);
}

TEST_F(ContactTest, EveryBounceIsANewContact) {
  board().getComponent<BoxCollider>()->setBounciness(1);
  Rigidbody& body = ball("ball", {0, 1.5f, 0}, 0.25f, 1);
  auto& log = body.gameObject().addComponent<Recorder>();
  std::vector<float> heights;  // by frame
  for (int i = 0; i < 200; ++i) {
    run.frames(1);
    heights.push_back(body.position().y);
  }
  ASSERT_GE(log.collisions.size(), 3u);
  // Between two contacts the ball was well off the board.
  const std::int64_t firstFrame = Engine::get().frameCount() - 200 + 1;
  for (std::size_t i = 1; i < log.collisionFrames.size(); ++i) {
    const auto from = static_cast<std::size_t>(log.collisionFrames[i - 1] - firstFrame);
    const auto to = static_cast<std::size_t>(log.collisionFrames[i] - firstFrame);
    const float top =
        *std::max_element(heights.begin() + static_cast<long>(from), heights.begin() + static_cast<long>(to));
    EXPECT_GT(top, 0.25f + 0.3f) << "contacts " << i - 1 << " and " << i << " without a bounce between";
  }
}

TEST_F(ContactTest, TwoBodiesMeetingTellEachOtherOnce) {
  Rigidbody& left = ball("left", {-2, 0, 0}, 0.5f);
  Rigidbody& right = ball("right", {2, 0, 0}, 0.5f);
  for (Rigidbody* b : {&left, &right}) b->setUseGravity(false);
  left.setVelocity({3, 0, 0});
  right.setVelocity({-3, 0, 0});
  auto& leftLog = left.gameObject().addComponent<Recorder>();
  auto& rightLog = right.gameObject().addComponent<Recorder>();
  run.frames(100);
  ASSERT_EQ(leftLog.collidedWith(), std::vector<std::string>{"right"});
  ASSERT_EQ(rightLog.collidedWith(), std::vector<std::string>{"left"});
  EXPECT_EQ(leftLog.collisions[0].rigidbody.get(), &right);
  EXPECT_NEAR(leftLog.collisions[0].relativeVelocity.x, 6, 0.01f);
  EXPECT_NEAR(leftLog.collisions[0].normal.x, -1, 0.01f) << "from the right ball toward the left";
}

TEST_F(ContactTest, AChildColliderOfABodyTellsTheChildAndTheBody) {
  board();
  GameObject& root = createObject("sled");
  root.transform().setPosition({0, 1, 0});
  root.addComponent<Rigidbody>();
  auto& rootLog = root.addComponent<Recorder>();
  GameObject& plate = createObject("plate", &root.transform());
  plate.addComponent<BoxCollider>(Vec3(1, 0.2f, 1));
  auto& plateLog = plate.addComponent<Recorder>();
  run.frames(100);
  EXPECT_EQ(rootLog.collidedWith(), std::vector<std::string>{"board"});
  EXPECT_EQ(plateLog.collidedWith(), std::vector<std::string>{"board"});
}

// A script that switches another object off when its own contact begins.
class SwitchOff : public Script {
 public:
  using Script::Script;
  GameObject* target = nullptr;

 protected:
  void onCollisionEnter(const Collision&) override { target->setActive(false); }
};

TEST_F(ContactTest, ACallbackThatSwitchesTheOtherSideOffIsSafe) {
  // The ball is made first, so its scripts hear of the contact first.
  Rigidbody& body = ball("ball", {0, 1, 0}, 0.25f);
  GameObject& floor = board();
  auto& floorLog = floor.addComponent<Recorder>();
  body.gameObject().addComponent<SwitchOff>().target = &floor;
  run.frames(100);
  EXPECT_TRUE(floorLog.collisions.empty()) << "an inactive object hears nothing";
  EXPECT_LT(body.position().y, -1.0f) << "the board left the world";
}

class TriggerTest : public PhysicsTest {};

TEST_F(TriggerTest, FallingThroughATriggerCallsBothSidesOncePerEntry) {
  board();
  GameObject& plane = staticBox("plane", {0, 1, 0}, {10, 0.05f, 10});
  plane.getComponent<BoxCollider>()->setIsTrigger(true);
  auto& planeLog = plane.addComponent<Recorder>();
  Rigidbody& body = ball("ball", {0, 2, 0}, 0.25f);
  auto& ballLog = body.gameObject().addComponent<Recorder>();

  run.frames(150);
  EXPECT_EQ(ballLog.triggers, std::vector<std::string>{"plane"});
  EXPECT_EQ(planeLog.triggers, std::vector<std::string>{"ball"});
  EXPECT_EQ(ballLog.collidedWith(), std::vector<std::string>{"board"}) << "the trigger never held the ball";
  EXPECT_TRUE(planeLog.collisions.empty());

  body.setPosition({0, 2, 0});
  run.frames(150);
  EXPECT_EQ(ballLog.triggers, (std::vector<std::string>{"plane", "plane"}));
  EXPECT_EQ(planeLog.triggers.size(), 2u);
}

TEST_F(TriggerTest, RestingInsideATriggerIsOneEntry) {
  board();
  GameObject& zone = staticBox("zone", {0, 0.5f, 0}, {4, 1, 4});
  zone.getComponent<BoxCollider>()->setIsTrigger(true);
  auto& zoneLog = zone.addComponent<Recorder>();
  Rigidbody& body = dynamicBox("die", {0, 2, 0}, 0.2f, 7);
  run.frames(300);
  ASSERT_TRUE(body.isSleeping());
  EXPECT_EQ(zoneLog.triggers, std::vector<std::string>{"die"});
}

TEST_F(TriggerTest, PassingJustOutsideATriggerIsNoEntry) {
  GameObject& zone = staticBox("zone", {0, 0, 0}, Vec3(1));
  zone.getComponent<BoxCollider>()->setIsTrigger(true);
  auto& zoneLog = zone.addComponent<Recorder>();
  for (float gap : {0.005f, 0.015f}) {
    Rigidbody& body = ball("ball", {-0.5f - 0.25f - gap, 0, -3 - 300 * gap}, 0.25f);
    body.setUseGravity(false);
    body.setVelocity({0, 0, 2});
  }
  run.frames(200);
  EXPECT_TRUE(zoneLog.triggers.empty()) << zoneLog.triggers.size() << " entries";
}

TEST_F(TriggerTest, ABodysOwnTriggerIsNoEventAndDoesNotPushIt) {
  Rigidbody& body = dynamicBox("body", {0, 5, 0}, 1, 1);
  body.setUseGravity(false);
  auto& log = body.gameObject().addComponent<Recorder>();
  GameObject& sensor = createObject("sensor", &body.transform());
  sensor.addComponent<SphereCollider>(0.8f).setIsTrigger(true);
  run.frames(20);
  EXPECT_TRUE(log.triggers.empty());
  EXPECT_EQ(body.velocity(), Vec3(0));
}

TEST_F(TriggerTest, ATriggerShownAroundABodyIsAnEntry) {
  // The die's face-setting plane is shown while the die may already be in it.
  Rigidbody& body = dynamicBox("die", {0, 5, 0}, 0.2f, 7);
  body.setUseGravity(false);
  body.setVelocity({0.5f, 0, 0});
  auto& log = body.gameObject().addComponent<Recorder>();
  GameObject& plane = staticBox("plane", {0, 5, 0}, {10, 0.05f, 10});
  plane.getComponent<BoxCollider>()->setIsTrigger(true);
  plane.setActive(false);
  run.frames(5);
  EXPECT_TRUE(log.triggers.empty());
  plane.setActive(true);
  run.frames(5);
  EXPECT_EQ(log.triggers, std::vector<std::string>{"plane"});
  plane.setActive(false);
  run.frames(2);
  plane.setActive(true);
  run.frames(2);
  EXPECT_EQ(log.triggers.size(), 2u) << "hidden and shown again: a new entry";
}

}  // namespace
}  // namespace s3d
