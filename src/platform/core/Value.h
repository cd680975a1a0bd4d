// A typed argument of an operation started by name: a routine started with
// an argument list, or a remote call between two devices of a match.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace s3d {

using Value = std::variant<bool, std::int32_t, float, std::string>;
using Values = std::vector<Value>;

// "bool", "int", "float" or "string", for log lines about mismatches.
const char* valueTypeName(const Value& value);
// The value as text: "True"/"False", decimals, or the string itself.
std::string valueToText(const Value& value);

// Builds a Value without surprises: text stays text (a string literal never
// turns into a bool), integers become int32 and decimals float.
inline Value makeValue(bool v) { return Value(v); }
inline Value makeValue(std::int32_t v) { return Value(v); }
inline Value makeValue(float v) { return Value(v); }
inline Value makeValue(double v) { return Value(static_cast<float>(v)); }
inline Value makeValue(const char* v) { return Value(std::string(v)); }
inline Value makeValue(std::string v) { return Value(std::move(v)); }

template <class T>
constexpr bool isValueType = std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                             std::is_same_v<T, float> || std::is_same_v<T, std::string>;

}  // namespace s3d
