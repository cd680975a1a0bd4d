// Engine side of MainThread: the frame runs the posted work; a reset drops it.
#pragma once

#include <cstddef>

namespace s3d::mainthread {

// Makes the calling thread the main thread (the engine's first frame does).
void adoptCurrentThread();
// Runs what was posted before this call; answers how many ran.
std::size_t runPosted();
void clear();
// Whether none of the posted work would run in a frame at unscaled time
// `now` (all of it waits for a later time).
bool onlyWaiting(double now);

}  // namespace s3d::mainthread
