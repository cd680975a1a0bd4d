// Text from outside (a scene name, a folder, a file name typed on the
// command line) made safe to echo: control characters, which would move the
// terminal's cursor, change its colours or split one log line in two, are
// shown as escapes (\n, \t, \x1b, \u009b) instead. Everything else, UTF-8
// included, is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace s3d::log {

std::string printable(std::string_view text);

}  // namespace s3d::log
