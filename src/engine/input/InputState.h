// Engine-side hooks of the input state: the frame applies the queued events
// at its start, and a reset empties everything.
#pragma once

namespace s3d::input {

void beginFrame();
void reset();

}  // namespace s3d::input
