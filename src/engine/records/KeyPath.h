// Key paths of the cloud JSON tree: segments joined by "/". Every path that
// comes from outside is checked here before it reaches a file or a query:
// no empty path or segment, no ".", "$", "#", "[", "]" or control character
// in a segment, valid UTF-8, at most 768 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace s3d::cloud {

inline constexpr std::size_t kMaxKeyPathBytes = 768;

// One segment (an object member's name in the tree).
bool isValidKey(std::string_view key, std::string* reason = nullptr);

// The whole path; on success `segments` (when given) receives its parts.
bool validateKeyPath(std::string_view path, std::vector<std::string>* segments = nullptr,
                     std::string* reason = nullptr);

// A path as it may appear in a log line: control characters escaped, long
// paths cut, so a refused path cannot forge lines.
std::string printablePath(std::string_view path);

}  // namespace s3d::cloud
