// Ray casts and sphere overlap tests: first hit, masks, triggers, rays that
// start inside a collider, lengths, shapes and their transforms, colliders
// that moved or left the world, and the layer table.
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <ostream>

#include "PhysicsScene.h"
#include "engine/log/LogCapture.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"

namespace s3d {
namespace {

using testing::PhysicsTest;

// Along the x axis: a box around the origin, then a box at 5 (Default), a
// sphere at 10 (BoardLayer), a capsule at 15 (DieValue), a trigger at 20
// (Default) and a box at 25 on "Ignore Raycast".
class RayLineTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    staticBox("around", {0, 0, 0}, Vec3(2));
    staticBox("box", {5, 0, 0}, Vec3(1));
    GameObject& sphere = createObject("sphere");
    sphere.transform().setPosition({10, 0, 0});
    sphere.addComponent<SphereCollider>(0.5f);
    sphere.setLayer(Layers::nameToLayer("BoardLayer"));
    GameObject& capsule = createObject("capsule");
    capsule.transform().setPosition({15, 0, 0});
    capsule.addComponent<CapsuleCollider>(0.5f, 3.0f);
    capsule.setLayer(Layers::nameToLayer("DieValue"));
    staticBox("trigger", {20, 0, 0}, Vec3(1)).getComponent<BoxCollider>()->setIsTrigger(true);
    staticBox("ignored", {25, 0, 0}, Vec3(1)).setLayer(Layers::nameToLayer("Ignore Raycast"));
  }
};

struct RayCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float length;
  LayerMask mask;
  const char* expected;  // nullptr: no hit
  float distance;
  Vec3 normal;
};

void PrintTo(const RayCase& c, std::ostream* out) { *out << c.name; }

class RayCaseTest : public RayLineTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCaseTest, AnswersTheFirstColliderAlongTheRayThatTheMaskSees) {
  const RayCase& c = GetParam();
  RaycastHit hit;
  const bool found = Physics::raycast(c.origin, c.direction, hit, c.length, c.mask);
  if (!c.expected) {
    EXPECT_FALSE(found) << "hit " << (hit.gameObject() ? hit.gameObject()->name() : "?");
    EXPECT_FALSE(hit.collider);
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.gameObject()->name(), c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.direction) * c.distance)), 0, 1e-4f);
  EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-4f);
}

const LayerMask kAll = LayerMask::everything();
const LayerMask kNotDefault = ~LayerMask::getMask("Default");
INSTANTIATE_TEST_SUITE_P(
    Rays, RayCaseTest,
    ::testing::Values(
        RayCase{
            "FromInsideASkipsTheBoxAroundIt", {0, 0, 0}, {1, 0, 0}, Physics::kInfinity, kAll, "box", 4.5f, {-1, 0, 0}},
        RayCase{"DirectionNeedNotBeUnit", {0, 0, 0}, {7, 0, 0}, Physics::kInfinity, kAll, "box", 4.5f, {-1, 0, 0}},
        RayCase{"MaskSkipsTheNearerOnes",
                {0, 0, 0},
                {1, 0, 0},
                Physics::kInfinity,
                kNotDefault,
                "sphere",
                9.5f,
                {-1, 0, 0}},
        RayCase{"SingleLayer",
                {0, 0, 0},
                {1, 0, 0},
                Physics::kInfinity,
                LayerMask::getMask("DieValue"),
                "capsule",
                14.5f,
                {-1, 0, 0}},
        RayCase{"ShortOfTheFirst", {0, 0, 0}, {1, 0, 0}, 4.4f, kAll, nullptr, 0, {}},
        RayCase{"ExactlyToTheFirst", {0, 0, 0}, {1, 0, 0}, 4.5f, kAll, "box", 4.5f, {-1, 0, 0}},
        RayCase{"TriggersAreHitAndIgnoreRaycastIsNotByDefault",
                {30, 0, 0},
                {-1, 0, 0},
                Physics::kInfinity,
                LayerMask::defaultRaycastLayers(),
                "trigger",
                9.5f,
                {1, 0, 0}},
        RayCase{"IgnoreRaycastIsSeenOnlyWhenAsked",
                {30, 0, 0},
                {-1, 0, 0},
                Physics::kInfinity,
                LayerMask::getMask("Ignore Raycast"),
                "ignored",
                4.5f,
                {1, 0, 0}},
        RayCase{
            "FromInsideTheFirstBoxGoesOn", {5, 0, 0}, {1, 0, 0}, Physics::kInfinity, kAll, "sphere", 4.5f, {-1, 0, 0}},
        RayCase{"FromTheSurfaceSkipsThatBox",
                {4.5f, 0, 0},
                {1, 0, 0},
                Physics::kInfinity,
                kAll,
                "sphere",
                5.0f,
                {-1, 0, 0}},
        RayCase{"BackwardsFromInsideHitsNothing", {0, 0, 0}, {-1, 0, 0}, Physics::kInfinity, kAll, nullptr, 0, {}},
        RayCase{"UpwardFromInsideHitsNothing", {5, 0, 0}, {0, 1, 0}, Physics::kInfinity, kAll, nullptr, 0, {}},
        RayCase{
            "DownOntoTheCapsulesCap", {15, 10, 0}, {0, -1, 0}, Physics::kInfinity, kAll, "capsule", 8.5f, {0, 1, 0}},
        RayCase{"NothingOnTheMask", {0, 0, 0}, {1, 0, 0}, Physics::kInfinity, LayerMask::nothing(), nullptr, 0, {}}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

struct ShapeCase {
  const char* name;
  std::function<void(GameObject&)> build;  // the object stands at (5, 0, 0)
  Vec3 origin;                             // the ray goes along +x
  float distance;                          // < 0: no hit
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class ShapeRayTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeRayTest, TheRayEntersTheShapeWhereItsTransformPutsIt) {
  GameObject& o = createObject("shape");
  o.transform().setPosition({5, 0, 0});
  GetParam().build(o);
  RaycastHit hit;
  const bool found = Physics::raycast(GetParam().origin, {1, 0, 0}, hit);
  if (GetParam().distance < 0) {
    EXPECT_FALSE(found);
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_NEAR(hit.distance, GetParam().distance, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRayTest,
    ::testing::Values(
        ShapeCase{"Box", [](GameObject& o) { o.addComponent<BoxCollider>(); }, {0, 0, 0}, 4.5f},
        ShapeCase{"TurnedBox",
                  [](GameObject& o) {
                    o.transform().setEulerAngles({0, 45, 0});
                    o.addComponent<BoxCollider>();
                  },
                  {0, 0, 0},
                  5 - 0.70710678f},
        ShapeCase{"ScaledBox",
                  [](GameObject& o) {
                    o.transform().setLocalScale({4, 1, 1});
                    o.addComponent<BoxCollider>();
                  },
                  {0, 0, 0},
                  3.0f},
        ShapeCase{"BoxWithCentre",
                  [](GameObject& o) { o.addComponent<BoxCollider>(Vec3(1), Vec3(0, 0, 1)); },
                  {0, 0, 1},
                  4.5f},
        ShapeCase{"RayBesideTheCentredBox",
                  [](GameObject& o) { o.addComponent<BoxCollider>(Vec3(1), Vec3(0, 0, 1)); },
                  {0, 0, 0},
                  -1},
        ShapeCase{"ScaledParentMovesTheCentre",
                  [](GameObject& o) {
                    o.transform().setLocalScale({1, 1, 2});
                    o.addComponent<BoxCollider>(Vec3(1), Vec3(0, 0, 1));
                  },
                  {0, 0, 2},
                  4.5f},
        ShapeCase{"Sphere", [](GameObject& o) { o.addComponent<SphereCollider>(0.5f); }, {0, 0, 0}, 4.5f},
        ShapeCase{"SphereTakesTheLargestScale",
                  [](GameObject& o) {
                    o.transform().setLocalScale({1, 3, 1});
                    o.addComponent<SphereCollider>(0.5f);
                  },
                  {0, 0, 0},
                  3.5f},
        ShapeCase{"SphereOffCentre", [](GameObject& o) { o.addComponent<SphereCollider>(0.5f); }, {0, 0.3f, 0}, 4.6f},
        ShapeCase{"CapsuleAlongX",
                  [](GameObject& o) { o.addComponent<CapsuleCollider>(0.5f, 3.0f, CapsuleCollider::X); },
                  {0, 0, 0},
                  3.5f},
        ShapeCase{
            "CapsuleSide", [](GameObject& o) { o.addComponent<CapsuleCollider>(0.5f, 3.0f); }, {0, 0.9f, 0}, 4.5f},
        ShapeCase{"CapsuleCap", [](GameObject& o) { o.addComponent<CapsuleCollider>(0.5f, 3.0f); }, {0, 1.3f, 0}, 4.6f},
        ShapeCase{
            "AboveTheCapsule", [](GameObject& o) { o.addComponent<CapsuleCollider>(0.5f, 3.0f); }, {0, 1.6f, 0}, -1},
        ShapeCase{
            "DisabledCollider", [](GameObject& o) { o.addComponent<BoxCollider>().setEnabled(false); }, {0, 0, 0}, -1},
        ShapeCase{"InactiveObject",
                  [](GameObject& o) {
                    o.addComponent<BoxCollider>();
                    o.setActive(false);
                  },
                  {0, 0, 0},
                  -1}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AnEndlessRayReachesFarAndMeasuresExactly) {
  staticBox("near", {0, 0, 0}, Vec3(1));
  staticBox("far", {5000, 0, 0}, Vec3(1));
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({1, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "far");
  EXPECT_NEAR(hit.distance, 4998.5f, 1e-2f);
  EXPECT_FALSE(Physics::raycast({1, 0, 0}, {1, 0, 0}, 4998.0f));
}

TEST_F(PhysicsTest, AColliderMovedByAScriptIsHitAtItsNewPlaceAtOnce) {
  GameObject& box = staticBox("box", {0, 0, 0}, Vec3(1));
  run.frames(1);
  box.transform().setPosition({0, 0, 10});
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit));
  ASSERT_TRUE(Physics::raycast({0, 5, 10}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // Scaled by the script: the new size counts too.
  box.transform().setLocalScale({1, 3, 1});
  ASSERT_TRUE(Physics::raycast({0, 5, 10}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
}

TEST_F(PhysicsTest, AChildTriggerOfABodyMovesWithItAndIsHitAtItsNewPlace) {
  Rigidbody& body = dynamicBox("body", {0, 0, 0}, 1, 1);
  body.setUseGravity(false);
  GameObject& marker = createObject("marker", &body.transform());
  marker.transform().setLocalPosition({0, 2, 0});
  auto& sensor = marker.addComponent<SphereCollider>(0.3f);
  sensor.setIsTrigger(true);
  body.setVelocity({5, 0, 0});
  run.frames(10);
  ASSERT_NEAR(body.position().x, 1, 1e-3f);
  EXPECT_NEAR(marker.transform().position().x, 1, 1e-3f);

  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.get(), &sensor);
  EXPECT_EQ(hit.rigidbody(), &body);
  EXPECT_NEAR(hit.distance, 5 - 2.3f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit));
}

TEST_F(PhysicsTest, ADestroyedColliderIsNoLongerHit) {
  GameObject& box = staticBox("box", {0, 0, 0}, Vec3(1));
  EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
  destroy(*box.getComponent<BoxCollider>());
  run.frames(1);
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
  EXPECT_EQ(world().collisionObjectCount(), 0u);
}

TEST_F(PhysicsTest, AColliderComesBackWhenItsObjectIsActiveAgain) {
  GameObject& box = staticBox("box", {0, 0, 0}, Vec3(1));
  box.setActive(false);
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
  box.setActive(true);
  EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
}

struct OverlapCase {
  const char* name;
  Vec3 center;
  float radius;
  LayerMask mask;
  std::vector<std::string> expected;
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class OverlapTest : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, FindsEveryColliderTheSphereTouchesOnTheMasksLayers) {
  staticBox("a", {0, 0, 0}, Vec3(1));
  staticBox("b", {2, 0, 0}, Vec3(1)).setLayer(Layers::kBoardLayer);
  GameObject& c = createObject("c");
  c.transform().setPosition({4, 0, 0});
  c.addComponent<SphereCollider>(0.5f).setIsTrigger(true);
  Rigidbody& d = ball("d", {6, 0, 0}, 0.5f);
  d.setUseGravity(false);
  std::vector<std::string> names;
  for (Collider* found : Physics::overlapSphere(GetParam().center, GetParam().radius, GetParam().mask)) {
    names.push_back(found->gameObject().name());
  }
  EXPECT_EQ(names, GetParam().expected);
  EXPECT_EQ(Physics::checkSphere(GetParam().center, GetParam().radius, GetParam().mask), !names.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, OverlapTest,
    ::testing::Values(OverlapCase{"BetweenTwoBoxes", {1, 0, 0}, 0.5f, LayerMask::everything(), {"a", "b"}},
                      OverlapCase{"JustShort", {1, 0, 0}, 0.49f, LayerMask::everything(), {}},
                      OverlapCase{"ByMask", {1, 0, 0}, 0.6f, LayerMask::getMask("BoardLayer"), {"b"}},
                      OverlapCase{"InsideABox", {0.1f, 0.1f, 0}, 0.01f, LayerMask::everything(), {"a"}},
                      OverlapCase{"TriggerAndBody", {5, 0, 0}, 0.6f, LayerMask::everything(), {"c", "d"}},
                      OverlapCase{"Nothing", {0, 10, 0}, 1, LayerMask::everything(), {}}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST(LayersTest, NamesAndMasksComeFromOneTable) {
  EXPECT_EQ(Layers::nameToLayer("Default"), 0);
  EXPECT_EQ(Layers::nameToLayer("Ignore Raycast"), Layers::kIgnoreRaycast);
  EXPECT_EQ(Layers::layerToName(Layers::nameToLayer("BoardLayer")), "BoardLayer");
  EXPECT_EQ(Layers::layerToName(Layers::nameToLayer("DieValue")), "DieValue");
  EXPECT_EQ(LayerMask::getMask("BoardLayer", "DieValue").value(),
            (1u << Layers::kBoardLayer) | (1u << Layers::kDieValue));
  EXPECT_FALSE(LayerMask::defaultRaycastLayers().contains(Layers::kIgnoreRaycast));
  EXPECT_TRUE(LayerMask::defaultRaycastLayers().contains(Layers::kDefault));
  EXPECT_FALSE(LayerMask::everything().contains(32));
  EXPECT_EQ(Layers::layerToName(40), "");
}

TEST(LayersTest, AnUnknownNameIsLoggedAndLeftOutOfTheMask) {
  log::LogCapture capture;
  EXPECT_EQ(Layers::nameToLayer("Boardlayer"), -1);
  EXPECT_EQ(LayerMask::getMask("BoardLayer", "Nope"), LayerMask::ofLayer(Layers::kBoardLayer));
  EXPECT_EQ(capture.count("no layer named"), 2);
  EXPECT_TRUE(capture.contains("\"Nope\""));
}

TEST_F(PhysicsTest, BadQueriesAreLoggedAndFindNothing) {
  staticBox("box", {0, 0, 0}, Vec3(1));
  log::LogCapture capture;
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, std::nanf(""), 0}));
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, -1.0f));
  EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, -1).empty());
  EXPECT_EQ(capture.count("refused"), 4);
}

}  // namespace
}  // namespace s3d
