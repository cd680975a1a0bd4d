// What the renderer has done so far that costs more than drawing: each
// count only grows, so two readings around a frame say what it paid for.
#pragma once

#include <cstddef>

namespace frontend {

struct RenderCounters {
  std::size_t programsLinked = 0;
  std::size_t meshesUploaded = 0;
  std::size_t texturesUploaded = 0;
  std::size_t shadowPasses = 0;       // the shadow map drawn (in full or over the still map's copy)
  std::size_t stillShadowPasses = 0;  // the still casters' map drawn
};

}  // namespace frontend
