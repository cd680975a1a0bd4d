// Records (Record.h) to and from JSON text.
//
// toJson writes one compact object (no spaces, no line breaks), one member
// per field in declared order, named as the field: strings with backslash
// escapes (non-ASCII text stays UTF-8), integers as plain decimals, float and
// double in their shortest round-trip form (non-finite numbers as null),
// nested records as objects, vectors as arrays.
//
// fromJson takes members by name: a member that is absent leaves the field as
// it is in `out` (pass a default-constructed record to get its defaults), an
// unknown member is skipped, a present vector member replaces the vector.
// Malformed text, a top level that is not an object, a member of the wrong
// type or an integer out of the field's range answers false with a message in
// `error`; `out` is then left exactly as it was (the record is read into a
// copy and assigned only on success). null reads as NaN into float/double
// fields, as toJson writes NaN and infinities; it is a type error elsewhere.
//
// Every text read here may come from outside (a stored record, a cloud value,
// an inbox file, later the network), so reading is limited by default: a
// text longer than kMaxJsonTextBytes or nested deeper than kMaxJsonDepth
// (objects and arrays inside one another; "{}" is one level) is refused
// like any malformed text, before it is parsed, so that no later walk of the
// parsed value can recurse without bound. Pass other JsonLimits where a
// caller knows its texts are larger.
#pragma once

#include "platform/records/Record.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace s3d::records {

// A record of this game is a few hundred bytes and a handful of levels deep;
// these leave ample room and still stop a hostile text early.
inline constexpr std::size_t kMaxJsonTextBytes = std::size_t{1} << 20;  // 1 MiB
inline constexpr std::size_t kMaxJsonDepth = 64;

struct JsonLimits {
  std::size_t maxBytes = kMaxJsonTextBytes;
  std::size_t maxDepth = kMaxJsonDepth;
};

// Whether a text is within the limits, without parsing it (one pass that
// counts brackets outside strings). False with the reason in `why`.
bool withinJsonLimits(std::string_view text, std::string* why = nullptr, const JsonLimits& limits = {});

namespace detail {

void jsonWriteString(std::string& out, std::string_view text);
void jsonWriteInteger(std::string& out, int64_t value);
void jsonWriteFloat(std::string& out, float value);
void jsonWriteDouble(std::string& out, double value);

// A view into a parsed document; valid while its JsonDocument lives.
class JsonNode {
 public:
  JsonNode() = default;
  explicit JsonNode(const void* node) : node_(node) {}
  bool valid() const { return node_ != nullptr; }
  bool isObject() const;
  bool isArray() const;
  bool isNull() const;
  // Invalid when absent (or when this is not an object).
  JsonNode member(std::string_view name) const;
  std::size_t size() const;
  JsonNode element(std::size_t index) const;
  bool readString(std::string& out) const;
  bool readBool(bool& out) const;
  bool readNumber(double& out) const;
  // "string", "number", "object", ... for messages.
  const char* typeName() const;
  const void* raw() const { return node_; }

 private:
  const void* node_ = nullptr;
};

class JsonDocument {
 public:
  JsonDocument();
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;
  // Refuses a text over the limits (see the top of this file).
  bool parse(std::string_view text, std::string* error, const JsonLimits& limits = {});
  JsonNode root() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

bool jsonFail(std::string* error, const std::string& path, std::string_view expected, const JsonNode& found);
// Reads an integer in [min, max]: a JSON integer, or a number with an
// integral value. Fails with a message on anything else.
bool jsonReadInteger(const JsonNode& node, int64_t min, int64_t max, int64_t& out, const std::string& path,
                     std::string* error);

template <class V>
void jsonWriteValue(std::string& out, const V& value);

template <Record T>
void jsonWriteRecord(std::string& out, const T& record) {
  out += '{';
  bool first = true;
  forEachField(record, [&](std::string_view name, const auto& member) {
    if (!first) out += ',';
    first = false;
    jsonWriteString(out, name);
    out += ':';
    jsonWriteValue(out, member);
  });
  out += '}';
}

template <class V>
void jsonWriteValue(std::string& out, const V& value) {
  if constexpr (std::is_same_v<V, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<V, std::string>) {
    jsonWriteString(out, value);
  } else if constexpr (std::is_enum_v<V>) {
    jsonWriteValue(out, static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (isRecordInteger<V>) {
    jsonWriteInteger(out, static_cast<int64_t>(value));
  } else if constexpr (std::is_same_v<V, float>) {
    jsonWriteFloat(out, value);
  } else if constexpr (std::is_same_v<V, double>) {
    jsonWriteDouble(out, value);
  } else if constexpr (isVector<V>) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      jsonWriteValue(out, static_cast<const typename V::value_type&>(item));
    }
    out += ']';
  } else if constexpr (Record<V>) {
    jsonWriteRecord(out, value);
  } else {
    static_assert(unsupportedField<V>, "this field type has no JSON form");
  }
}

template <class V>
bool jsonReadValue(const JsonNode& node, V& value, const std::string& path, std::string* error);

template <Record T>
bool jsonReadRecord(const JsonNode& node, T& record, const std::string& path, std::string* error) {
  if (!node.isObject()) return jsonFail(error, path, "an object", node);
  bool ok = true;
  forEachField(record, [&](std::string_view name, auto& member) {
    if (!ok) return;
    JsonNode child = node.member(name);
    if (!child.valid()) return;  // absent: the field keeps its value
    std::string childPath = path.empty() ? std::string(name) : path + "." + std::string(name);
    ok = jsonReadValue(child, member, childPath, error);
  });
  return ok;
}

template <class V>
bool jsonReadValue(const JsonNode& node, V& value, const std::string& path, std::string* error) {
  if constexpr (std::is_same_v<V, bool>) {
    return node.readBool(value) || jsonFail(error, path, "true or false", node);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return node.readString(value) || jsonFail(error, path, "a string", node);
  } else if constexpr (std::is_enum_v<V>) {
    std::underlying_type_t<V> raw{};
    if (!jsonReadValue(node, raw, path, error)) return false;
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (isRecordInteger<V>) {
    int64_t raw = 0;
    if (!jsonReadInteger(node, std::numeric_limits<V>::min(), std::numeric_limits<V>::max(), raw, path, error)) {
      return false;
    }
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
    if (node.isNull()) {
      value = std::numeric_limits<V>::quiet_NaN();
      return true;
    }
    double raw = 0;
    if (!node.readNumber(raw)) return jsonFail(error, path, "a number", node);
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (isVector<V>) {
    if (!node.isArray()) return jsonFail(error, path, "an array", node);
    V items;
    items.reserve(node.size());
    for (std::size_t i = 0; i < node.size(); ++i) {
      typename V::value_type item{};
      if (!jsonReadValue(node.element(i), item, path + "[" + std::to_string(i) + "]", error)) return false;
      items.push_back(std::move(item));
    }
    value = std::move(items);
    return true;
  } else if constexpr (Record<V>) {
    return jsonReadRecord(node, value, path, error);
  } else {
    static_assert(unsupportedField<V>, "this field type has no JSON form");
    return false;
  }
}

}  // namespace detail

template <Record T>
std::string toJson(const T& record) {
  std::string out;
  detail::jsonWriteRecord(out, record);
  return out;
}

template <Record T>
bool fromJson(std::string_view text, T& out, std::string* error = nullptr, const JsonLimits& limits = {}) {
  detail::JsonDocument document;
  if (!document.parse(text, error, limits)) return false;
  T copy = out;
  if (!detail::jsonReadRecord(document.root(), copy, std::string(), error)) return false;
  out = std::move(copy);
  return true;
}

}  // namespace s3d::records

namespace s3d {
using records::fromJson;
using records::toJson;
}  // namespace s3d
