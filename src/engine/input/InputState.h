// Engine-side hooks of the input state: the frame applies the queued events
// at its start, and a reset empties everything.
#pragma once

namespace s3d::input {

void beginFrame();
void reset();
// No event queued, nothing held, pressed or released, no axis moved, no
// text typed: a frame would read no input at all.
bool quiet();
// This frame's state, as beginFrame left it: nothing held, pressed,
// released or typed, no axis set and the pointer where it was.
bool still();
// A touch-style pointer was lifted (InputQueue::pointerLifted) and has not
// moved since: nothing in the world is under it.
bool pointerLifted();

}  // namespace s3d::input
