// The non-template half of platform/records/Json.h: string escaping and
// number formatting for the writer, and the parsed document behind the
// reader, both over nlohmann-json (ordered, so a document's members keep
// their order when it is walked).
#include "platform/records/Json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace s3d::records::detail {
namespace {

using Json = nlohmann::ordered_json;

const Json& asJson(const void* node) { return *static_cast<const Json*>(node); }

std::string describe(const JsonNode& node) {
  if (!node.valid()) return "nothing";
  return node.typeName();
}

std::string where(const std::string& path) { return path.empty() ? std::string("top level") : path; }

template <class F>
void appendChars(std::string& out, F value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec == std::errc()) out.append(buffer, end);
}

// "-0" reads back as the integer 0, which has no sign; "-0.0" reads as the
// floating-point negative zero it was.
template <class F>
void keepNegativeZero(std::string& out, F value) {
  if (value == 0 && std::signbit(value)) out += ".0";
}

}  // namespace

void jsonWriteString(std::string& out, std::string_view text) {
  // nlohmann's serializer gives the standard escapes (\" \\ \n \t \uXXXX for
  // other controls) and keeps UTF-8 as it is; invalid UTF-8 becomes U+FFFD
  // instead of an exception.
  out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void jsonWriteInteger(std::string& out, int64_t value) { appendChars(out, value); }

void jsonWriteFloat(std::string& out, float value) {
  // Shortest text that reads back as the same float: 0.1f writes "0.1",
  // not the double's 0.10000000149011612.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  appendChars(out, value);
  keepNegativeZero(out, value);
}

void jsonWriteDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  appendChars(out, value);
  keepNegativeZero(out, value);
}

bool JsonNode::isObject() const { return node_ != nullptr && asJson(node_).is_object(); }
bool JsonNode::isArray() const { return node_ != nullptr && asJson(node_).is_array(); }
bool JsonNode::isNull() const { return node_ != nullptr && asJson(node_).is_null(); }

JsonNode JsonNode::member(std::string_view name) const {
  if (!isObject()) return JsonNode();
  const Json& object = asJson(node_);
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == name) return JsonNode(&it.value());
  }
  return JsonNode();
}

std::size_t JsonNode::size() const { return isArray() ? asJson(node_).size() : 0; }

JsonNode JsonNode::element(std::size_t index) const {
  if (!isArray() || index >= asJson(node_).size()) return JsonNode();
  return JsonNode(&asJson(node_)[index]);
}

bool JsonNode::readString(std::string& out) const {
  if (node_ == nullptr || !asJson(node_).is_string()) return false;
  out = asJson(node_).get_ref<const std::string&>();
  return true;
}

bool JsonNode::readBool(bool& out) const {
  if (node_ == nullptr || !asJson(node_).is_boolean()) return false;
  out = asJson(node_).get<bool>();
  return true;
}

bool JsonNode::readNumber(double& out) const {
  if (node_ == nullptr || !asJson(node_).is_number()) return false;
  out = asJson(node_).get<double>();
  return true;
}

const char* JsonNode::typeName() const { return node_ != nullptr ? asJson(node_).type_name() : "nothing"; }

struct JsonDocument::Impl {
  Json root;
};

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;

bool JsonDocument::parse(std::string_view text, std::string* error, const JsonLimits& limits) {
  impl_->root = Json();
  std::string why;
  if (!withinJsonLimits(text, &why, limits)) {
    if (error != nullptr) *error = "refused: " + why;
    return false;
  }
  try {
    impl_->root = Json::parse(text.begin(), text.end());
    return true;
  } catch (const Json::exception& e) {
    if (error != nullptr) {
      // Drop the "[json.exception.parse_error.101] " tag; keep the where and why.
      std::string_view message = e.what();
      if (!message.empty() && message.front() == '[') {
        auto close = message.find("] ");
        if (close != std::string_view::npos) message.remove_prefix(close + 2);
      }
      *error = fmt::format("not JSON: {}", message);
    }
    impl_->root = Json();
    return false;
  }
}

JsonNode JsonDocument::root() const { return JsonNode(&impl_->root); }

bool jsonFail(std::string* error, const std::string& path, std::string_view expected, const JsonNode& found) {
  if (error != nullptr) *error = fmt::format("{}: expected {}, found {}", where(path), expected, describe(found));
  return false;
}

bool jsonReadInteger(const JsonNode& node, int64_t min, int64_t max, int64_t& out, const std::string& path,
                     std::string* error) {
  if (!node.valid() || !asJson(node.raw()).is_number()) return jsonFail(error, path, "an integer", node);
  const Json& value = asJson(node.raw());
  auto outOfRange = [&] {
    if (error != nullptr) {
      *error = fmt::format("{}: expected an integer in [{}, {}], found {}", where(path), min, max, value.dump());
    }
    return false;
  };
  int64_t result = 0;
  if (value.is_number_unsigned()) {
    uint64_t raw = value.get<uint64_t>();
    if (raw > static_cast<uint64_t>(max)) return outOfRange();
    result = static_cast<int64_t>(raw);
  } else if (value.is_number_integer()) {
    result = value.get<int64_t>();
  } else {
    // 5.0 is the integer 5; 5.5 or 1e300 is no integer of any field.
    double raw = value.get<double>();
    if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < -9223372036854775808.0 ||
        raw >= 9223372036854775808.0) {
      if (error != nullptr) {
        *error = fmt::format("{}: expected an integer, found the number {}", where(path), value.dump());
      }
      return false;
    }
    result = static_cast<int64_t>(raw);
  }
  if (result < min || result > max) return outOfRange();
  out = result;
  return true;
}

}  // namespace s3d::records::detail

namespace s3d::records {

bool withinJsonLimits(std::string_view text, std::string* why, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    if (why != nullptr) *why = fmt::format("the text is {} bytes, more than the {} allowed", text.size(), limits.maxBytes);
    return false;
  }
  // Brackets inside strings do not nest; a backslash in a string escapes the
  // next character. Unbalanced or malformed text is left to the parser.
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '{':
      case '[':
        if (++depth > limits.maxDepth) {
          if (why != nullptr) *why = fmt::format("the text is nested more than {} levels deep", limits.maxDepth);
          return false;
        }
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace s3d::records
