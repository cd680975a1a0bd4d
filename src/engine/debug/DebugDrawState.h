// Engine side of development drawing: an engine system drops the expired
// lines at the start of each frame; a development view (or a test) reads
// what the frame drew.
#pragma once

#include "engine/core/EngineSystem.h"
#include "platform/debug/DebugDraw.h"

#include <vector>

namespace s3d::debugdraw {

// The system the engine registers when it is made.
EngineSystem& system();
// The lines drawn so far this frame plus those whose duration lasts.
std::vector<DebugLine> lines();
// Whether lines drawn are kept at all (they are unless turned off). A run
// without a window, which nothing ever looks at, turns them off.
void setKept(bool kept);
bool kept();

}  // namespace s3d::debugdraw
