// The per-frame input state fed through the queue.
#include "engine/input/InputQueue.h"
#include "platform/input/Input.h"
#include "support/EngineTest.h"

namespace s3d {
namespace {

using testing::EngineTest;

class InputTest : public EngineTest {};

TEST_F(InputTest, AButtonGoesDownForOneFrameIsHeldAndIsReleasedForOneFrame) {
  InputQueue::mouseDown(0);
  run.frames(1);
  EXPECT_TRUE(Input::getButtonDown("Fire1"));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_TRUE(Input::getButton("Fire1"));
  run.frames(1);
  EXPECT_FALSE(Input::getButtonDown("Fire1"));
  EXPECT_TRUE(Input::getButton("Fire1"));
  InputQueue::mouseUp(0);
  run.frames(1);
  EXPECT_TRUE(Input::getButtonUp("Fire1"));
  EXPECT_FALSE(Input::getButton("Fire1"));
  run.frames(1);
  EXPECT_FALSE(Input::getButtonUp("Fire1"));
}

TEST_F(InputTest, APressAndReleaseInOneBatchReadAsBothInThatFrame) {
  InputQueue::keyDown(Key::Escape);
  InputQueue::keyUp(Key::Escape);
  run.frames(1);
  EXPECT_TRUE(Input::getKeyDown(Key::Escape));
  EXPECT_TRUE(Input::getKeyUp(Key::Escape));
  EXPECT_FALSE(Input::getKey(Key::Escape));
}

TEST_F(InputTest, PointerAxesMeasureThisFramesMovement) {
  InputQueue::pointerMoved({100, 100});
  run.frames(1);
  InputQueue::pointerMoved({130, 90});
  run.frames(1);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
  run.frames(1);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
  InputQueue::setAxis("Mouse X", 1.0f);
  run.frames(1);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 1.0f);
  EXPECT_EQ(Input::getAxis("Nonexistent"), 0.0f);
}

TEST_F(InputTest, UnknownButtonsReadAsUp) {
  run.frames(1);
  EXPECT_FALSE(Input::getButtonDown("Jump"));
  EXPECT_FALSE(Input::getMouseButtonDown(7));
}

}  // namespace
}  // namespace s3d
