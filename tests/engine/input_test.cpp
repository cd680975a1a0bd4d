// The per-frame input state fed through the queue.
#include "engine/input/InputQueue.h"
#include "engine/input/InputState.h"
#include "platform/input/Input.h"
#include "support/EngineTest.h"

#include <functional>
#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// Events pushed into InputQueue reach the readers in Input when a frame runs, so the tests queue,
// run frames and then read. Presses, releases, typed text and axis movement last for the one frame
// that took them in, while a held button stays down until its release is queued. input::quiet()
// ties these together: it turns true once no such reading is left and nothing is held.
class InputTest : public EngineTest {};

TEST_F(InputTest, AButtonGoesDownForOneFrameIsHeldAndIsReleasedForOneFrame) {
  InputQueue::mouseDown(0);
  run.frames(1);
  // Mouse button 0 also answers to the name Fire1, so one queued press shows through both readers.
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
  // The down and up edges are kept apart from the held state, which shows only where the batch
  // ended: released.
  EXPECT_FALSE(Input::getKey(Key::Escape));
}

TEST_F(InputTest, PointerAxesMeasureThisFramesMovement) {
  // This position is only the base for the next one; the axes come from the difference between two
  // frames.
  InputQueue::pointerMoved({100, 100});
  run.frames(1);
  InputQueue::pointerMoved({130, 90});
  run.frames(1);
  // The pointer went from (100, 100) to (130, 90): 30 across reads as 3.0 and -10 down the other
  // axis as -1.0, a tenth of the distance.
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
  run.frames(1);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
  InputQueue::setAxis("Mouse X", 1.0f);
  run.frames(1);
  // A value set directly is read as given, without the scaling that pointer movement gets.
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 1.0f);
  EXPECT_EQ(Input::getAxis("Nonexistent"), 0.0f);
}

TEST_F(InputTest, UnknownButtonsReadAsUp) {
  run.frames(1);
  EXPECT_FALSE(Input::getButtonDown("Jump"));
  EXPECT_FALSE(Input::getMouseButtonDown(7));
}

TEST_F(InputTest, AfterEachKindOfInputTheFrameWithoutEventsReadsNoneAndIsQuiet) {
  // One frame of each kind, then frames with nothing queued: what the
  // first frame read must be gone from the second on, and only then is
  // the input quiet (a held button keeps it from being so until it is let go).
  struct Case {
    const char* what;
    std::function<void()> queue;
  };
  const std::vector<Case> cases{
      {"a key pressed and released", [] {
         InputQueue::keyDown(Key::Space);
         InputQueue::keyUp(Key::Space);
       }},
      {"typed text", [] { InputQueue::text("a"); }},
      {"an axis set", [] { InputQueue::setAxis("Mouse X", 1.0f); }},
      {"the pointer moved", [] { InputQueue::pointerMoved({40, 30}); }},
      {"a click", [] {
         InputQueue::mouseDown(0);
         InputQueue::mouseUp(0);
       }},
  };
  // The cases share one engine without a reset, so each relies on the one before having left the
  // input quiet.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.queue();
    run.frames(1);
    EXPECT_FALSE(input::quiet());
    for (int frame = 0; frame < 2; ++frame) {
      run.frames(1);
      EXPECT_TRUE(input::quiet());
      EXPECT_FALSE(Input::getKeyDown(Key::Space) || Input::getKeyUp(Key::Space));
      EXPECT_FALSE(Input::getButtonDown("Fire1") || Input::getButtonUp("Fire1"));
      EXPECT_TRUE(Input::inputString().empty());
      EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
    }
  }
  InputQueue::mouseDown(0);
  // No event arrives in the last two of these frames, yet the held button alone keeps the input
  // from being quiet.
  run.frames(3);
  EXPECT_TRUE(Input::getButton("Fire1"));
  EXPECT_FALSE(input::quiet()) << "a held button";
  InputQueue::mouseUp(0);
  run.frames(1);
  EXPECT_TRUE(Input::getButtonUp("Fire1"));
  run.frames(1);
  EXPECT_FALSE(Input::getButtonUp("Fire1"));
  EXPECT_TRUE(input::quiet());
}

}  // namespace
}  // namespace s3d
