// Cameras (screen points to rays and back, the main camera by tag) and the
// pointer callbacks over, exit and drag.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <ostream>

#include "PhysicsScene.h"
#include "engine/input/InputQueue.h"
#include "platform/core/Screen.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Primitives.h"
#include "platform/render/MeshRenderer.h"

namespace s3d {
namespace {

using testing::PhysicsTest;
using testing::Recorder;

class CameraTest : public PhysicsTest {
 protected:
  Camera& makeCamera(Vec3 at, Vec3 euler = {0, 0, 0}, const char* tag = "MainCamera") {
    GameObject& o = createObject("camera");
    o.setTag(tag);
    o.transform().setPosition(at);
    o.transform().setEulerAngles(euler);
    return o.addComponent<Camera>();
  }
};

struct CornerCase {
  const char* name;
  Vec2 screen;  // pixels on the 1280 × 720 screen
  Vec2 signs;   // which way the ray leans, across and up
};

void PrintTo(const CornerCase& c, std::ostream* out) { *out << c.name; }

class ScreenRayTest : public CameraTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(ScreenRayTest, AScreenPointTurnsIntoTheRayThroughItsPlaceOnTheView) {
  Camera& camera = makeCamera({1, 2, 3});
  const float up = std::tan(glm::radians(30.0f));
  const float across = up * 1280.0f / 720.0f;
  const Vec3 expected = glm::normalize(Vec3(GetParam().signs.x * across, GetParam().signs.y * up, 1));
  const Ray ray = camera.screenPointToRay(GetParam().screen);
  EXPECT_NEAR(glm::length(ray.direction - expected), 0, 1e-5f);
  // It starts on the near plane.
  EXPECT_NEAR(glm::dot(ray.origin - Vec3(1, 2, 3), Vec3(0, 0, 1)), camera.nearClipPlane(), 1e-5f);
  // And the far point maps back to the screen point.
  const Vec3 back = camera.worldToScreenPoint(ray.getPoint(10));
  EXPECT_NEAR(back.x, GetParam().screen.x, 1e-2f);
  EXPECT_NEAR(back.y, GetParam().screen.y, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScreenRayTest,
    ::testing::Values(CornerCase{"Centre", {640, 360}, {0, 0}}, CornerCase{"BottomLeft", {0, 0}, {-1, -1}},
                      CornerCase{"TopRight", {1280, 720}, {1, 1}}, CornerCase{"BottomRight", {1280, 0}, {1, -1}},
                      CornerCase{"TopLeft", {0, 720}, {-1, 1}}, CornerCase{"HalfwayUp", {640, 540}, {0, 0.5f}}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.name); });

TEST_F(CameraTest, TheCentreRayOfATurnedCameraIsItsForwardRay) {
  Camera& camera = makeCamera({0, 10, 0}, {90, 30, 0});
  const Ray ray = camera.screenPointToRay({640, 360});
  EXPECT_NEAR(glm::length(ray.direction - camera.transform().forward()), 0, 1e-5f);
  // Right on the screen is the camera's right.
  const Ray right = camera.screenPointToRay({1280, 360});
  EXPECT_GT(glm::dot(right.direction, camera.transform().right()), 0.5f);
}

TEST_F(CameraTest, TheScreenSizeComesFromTheEngine) {
  Engine::get().setScreenSize(800, 800);
  Camera& camera = makeCamera({0, 0, 0});
  camera.setFieldOfView(90);
  EXPECT_FLOAT_EQ(camera.aspect(), 1);
  const Ray corner = camera.screenPointToRay({800, 800});
  EXPECT_NEAR(glm::length(corner.direction - glm::normalize(Vec3(1, 1, 1))), 0, 1e-5f);
}

TEST_F(CameraTest, TheMatricesAgreeWithTheScreenPoints) {
  Camera& camera = makeCamera({1, 2, -5}, {10, 20, 0});
  const Vec3 world = camera.screenPointToRay({300, 200}).getPoint(7);
  const Vec4 clip = camera.projectionMatrix() * camera.worldToCameraMatrix() * Vec4(world, 1);
  const Vec2 ndc = Vec2(clip) / clip.w;
  EXPECT_NEAR((ndc.x + 1) * 0.5f * 1280, 300, 0.05f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * 720, 200, 0.05f);
  EXPECT_NEAR(glm::length(camera.screenToWorldPoint(camera.worldToScreenPoint(world)) - world), 0, 1e-4f);
}

TEST_F(CameraTest, TheMainCameraIsTheFirstActiveEnabledOneTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  makeCamera({0, 0, 0}, {}, "Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& hidden = makeCamera({0, 0, 0});
  hidden.gameObject().setActive(false);
  Camera& off = makeCamera({0, 0, 0});
  off.setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = makeCamera({0, 0, 0});
  makeCamera({0, 0, 0});
  EXPECT_EQ(Camera::main(), &first);
  hidden.gameObject().setActive(true);
  EXPECT_EQ(Camera::main(), &hidden);
}

TEST_F(CameraTest, BadSettingsAreRefused) {
  Camera& camera = makeCamera({0, 0, 0});
  camera.setFieldOfView(0);
  camera.setFieldOfView(180);
  camera.setNearClipPlane(-1);
  camera.setFarClipPlane(0.1f);
  EXPECT_EQ(camera.fieldOfView(), 60);
  EXPECT_FLOAT_EQ(camera.nearClipPlane(), 0.3f);
  EXPECT_EQ(camera.farClipPlane(), 1000);
}

TEST_F(CameraTest, ACubePrimitiveHasAMeshAndAUnitBox) {
  GameObject& cube = createPrimitiveCube("34");
  EXPECT_EQ(cube.name(), "34");
  ASSERT_NE(cube.getComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(cube.getComponent<MeshRenderer>()->mesh().key(), "cube");
  ASSERT_NE(cube.getComponent<BoxCollider>(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
}

// A main camera at z = −10 looking along +z at a unit cube at the origin.
class PointerTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    makeCamera({0, 0, -10});
    GameObject& cube = createPrimitiveCube("model");
    log = &cube.addComponent<Recorder>();
  }
  static void pointAt(Vec2 screen) { InputQueue::pointerMoved(screen); }
  static constexpr Vec2 kOnCube{640, 360};
  static constexpr Vec2 kBeside{50, 50};
  Recorder* log = nullptr;
};

TEST_F(PointerTest, OverEachFrameOnTheObjectAndExitOnceWhenThePointerLeaves) {
  pointAt(kBeside);
  run.frames(3);
  EXPECT_EQ(log->overs, 0);
  pointAt(kOnCube);
  run.frames(4);
  EXPECT_EQ(log->overs, 4);
  EXPECT_EQ(log->exits, 0);
  pointAt(kBeside);
  run.frames(3);
  EXPECT_EQ(log->overs, 4);
  EXPECT_EQ(log->exits, 1);
  EXPECT_EQ(log->drags, 0);
}

TEST_F(PointerTest, ALiftedPointerLeavesTheObjectUntilItMovesAgain) {
  // A tap on a touch screen: pressed on the cube, released and lifted.
  pointAt(kOnCube);
  InputQueue::mouseDown(0);
  run.frames(1);
  EXPECT_EQ(log->overs, 1);
  InputQueue::mouseUp(0);
  InputQueue::pointerLifted();
  run.frames(3);
  EXPECT_EQ(log->overs, 1) << "nothing is under a lifted pointer";
  EXPECT_EQ(log->exits, 1);
  EXPECT_EQ(Input::mousePosition(), kOnCube) << "the position stays where it was";
  pointAt(kOnCube);  // the next touch
  run.frames(2);
  EXPECT_EQ(log->overs, 3);
  EXPECT_EQ(log->exits, 1);
}

TEST_F(PointerTest, DragRunsEachFrameAfterAPressOnTheObjectWhileTheButtonIsHeld) {
  pointAt(kOnCube);
  run.frames(1);
  InputQueue::mouseDown(0);
  run.frames(1);
  EXPECT_EQ(log->drags, 0) << "the press frame is not a drag yet";
  run.frames(2);
  EXPECT_EQ(log->drags, 2);
  // Dragged off the object, it still drags.
  pointAt(kBeside);
  run.frames(2);
  EXPECT_EQ(log->drags, 4);
  EXPECT_EQ(log->exits, 1);
  InputQueue::mouseUp(0);
  run.frames(3);
  EXPECT_EQ(log->drags, 4);
}

TEST_F(PointerTest, APressBesideTheObjectDoesNotDragItWhenThePointerMovesOnto) {
  pointAt(kBeside);
  InputQueue::mouseDown(0);
  run.frames(1);
  pointAt(kOnCube);
  run.frames(3);
  EXPECT_EQ(log->overs, 3);
  EXPECT_EQ(log->drags, 0);
}

TEST_F(PointerTest, NoMainCameraNoPointerCallbacks) {
  pointAt(kOnCube);
  run.frames(1);
  EXPECT_EQ(log->overs, 1);
  Camera::main()->gameObject().setActive(false);
  run.frames(2);
  EXPECT_EQ(log->overs, 1);
  EXPECT_EQ(log->exits, 1);
}

TEST_F(PointerTest, ObjectsOnIgnoreRaycastAreNotUnderThePointer) {
  GameObject& cover = createPrimitiveCube("cover");
  cover.transform().setPosition({0, 0, -2});
  cover.setLayer(Layers::kIgnoreRaycast);
  pointAt(kOnCube);
  run.frames(1);
  EXPECT_EQ(log->overs, 1);
  cover.setLayer(Layers::kDefault);
  run.frames(1);
  EXPECT_EQ(log->overs, 1);
  EXPECT_EQ(log->exits, 1);
}

}  // namespace
}  // namespace s3d
