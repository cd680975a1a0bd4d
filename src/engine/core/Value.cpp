/*
 * Names the type a Value holds and turns it into text. The names go by the variant's index, so
 * reordering its alternatives would mislabel them; valueToText asks by type.
 */
#include "platform/core/Value.h"

#include <fmt/format.h>

namespace s3d {

const char* valueTypeName(const Value& value) {
  switch (value.index()) {
    case 0: return "bool";
    case 1: return "int";
    case 2: return "float";
    default: return "string";
  }
}

std::string valueToText(const Value& value) {
  if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&value)) return fmt::format("{}", *f);
  return std::get<std::string>(value);
}

}  // namespace s3d
