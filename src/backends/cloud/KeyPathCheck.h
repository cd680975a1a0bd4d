// The check both cloud databases make before a read or a write: a key path
// that names no node is logged and refused with the same reason, whichever
// database stands behind the game.
#pragma once

#include "engine/records/KeyPath.h"
#include "platform/log/Log.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace s3d::cloud {

// The refusal for a bad key path ("invalid key path: ..."), after its log
// line; none for a good one, whose segments are then in `segments`.
inline std::optional<std::string> refusedKeyPath(std::string_view path, const char* action,
                                                 std::vector<std::string>* segments = nullptr) {
  std::string why;
  if (validateKeyPath(path, segments, &why)) return std::nullopt;
  s3d::log::warn("cloud database: {} refused for the key path '{}': {}", action, printablePath(path), why);
  return "invalid key path: " + why;
}

}  // namespace s3d::cloud
