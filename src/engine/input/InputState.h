// Engine-side hooks of the input state: the frame applies the queued events
// at its start, and a reset empties everything.
#pragma once

namespace s3d::input {

void beginFrame();
void reset();
// No event queued, nothing held, pressed or released, no axis moved, no
// text typed: a frame would read no input at all.
bool quiet();

}  // namespace s3d::input
