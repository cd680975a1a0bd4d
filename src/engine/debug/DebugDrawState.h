// Engine side of development drawing: the frame clears expired lines at its
// start; a development view (or a test) reads what the frame drew.
#pragma once

#include "platform/debug/DebugDraw.h"

#include <vector>

namespace s3d::debugdraw {

void beginFrame();
// Drops every line (an engine reset).
void clear();
// The lines drawn so far this frame plus those whose duration lasts.
std::vector<DebugLine> lines();

}  // namespace s3d::debugdraw
