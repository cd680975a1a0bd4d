// Engine side of MainThread: the frame runs the posted work; a reset drops it.
#pragma once

#include <cstddef>

namespace s3d::mainthread {

// Makes the calling thread the main thread (the engine's first frame does).
void adoptCurrentThread();
// Runs what was posted before this call; answers how many ran.
std::size_t runPosted();
void clear();

}  // namespace s3d::mainthread
