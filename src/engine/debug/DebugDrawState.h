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

}  // namespace s3d::debugdraw
