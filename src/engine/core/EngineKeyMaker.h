// The one maker of EngineKey, for the engine's own sources (game folders
// never include engine headers).
#pragma once

#include "platform/core/EngineKey.h"

namespace s3d {

struct EngineKeyMaker {
  static constexpr EngineKey make() { return EngineKey{}; }
};

// The key the engine's sources hand to the platform classes.
inline constexpr EngineKey kEngineKey = EngineKeyMaker::make();

}  // namespace s3d
