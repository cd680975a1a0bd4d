// Free-form JSON from outside (inbox files, cloud values, stored leaves,
// later the network) read into an nlohmann value, for the engine's and the
// backends' code that walks JSON of no fixed record shape. The text is
// checked against the same limits as the records' reader (platform/records/
// Json.h) before it is parsed, so a walk or a dump of the value can never
// recurse deeper than JsonLimits::maxDepth. Use this instead of calling
// nlohmann's parse on outside text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "platform/records/Json.h"

namespace s3d::records {

// The parsed value, or a discarded value (is_discarded()) when the text is
// over the limits or not JSON; `why` then says which.
template <class J = nlohmann::json>
J parseJson(std::string_view text, std::string* why = nullptr, const JsonLimits& limits = {}) {
  std::string reason;
  if (!withinJsonLimits(text, &reason, limits)) {
    if (why != nullptr) *why = "refused: " + reason;
    return J(J::value_t::discarded);
  }
  J value = J::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() && why != nullptr) *why = "not JSON";
  return value;
}

}  // namespace s3d::records
