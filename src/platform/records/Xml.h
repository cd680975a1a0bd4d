// Records (Record.h) to and from the XML document that a .NET-style
// XmlSerializer writes for a plain record, the form of the local save.
// For  struct GameData { bool volumeOn = true; bool isFeedBackDone = false; };
// toXml writes, with "\n" line breaks (the phone runtime's new line):
//
//   <?xml version="1.0" encoding="utf-16"?>
//   <GameData xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
//     <volumeOn>true</volumeOn>
//     <isFeedBackDone>false</isFeedBackDone>
//   </GameData>
//
// Booleans are "true"/"false"; integers plain decimals; float and double the
// shortest round-trip text with an upper-case exponent ("1E+20") and "INF",
// "-INF", "NaN"; strings escaped (& < > and, so that they survive a read,
// carriage returns and other control characters as character references);
// an empty string, record or vector is a self-closed element ("<name />").
// Nested records are elements holding their fields, indented two spaces
// deeper; a vector is an element holding one element per item, named after
// the item's type as the serializer does ("string", "boolean", "int", "long",
// "float", "double", the record's name). Enums are written as their integer.
//
// fromXml reads UTF-8 text whatever the declaration names (the saved text
// says utf-16 because it was produced as UTF-16 in memory), or UTF-16 text
// that starts with a byte-order mark. It is tolerant: an absent element
// leaves the field as it is in `out` (pass a record holding its defaults),
// an unknown element is skipped, booleans take "true", "false", "1", "0"
// with surrounding whitespace ignored, numbers their surrounding whitespace
// too; a present vector element replaces the vector. A document that is not
// well-formed, whose root element is not the record's name in no namespace,
// or with a value that does not read as its field's type answers false with
// a message in `error`, and `out` is left exactly as it was.
//
// The document may come from outside (the stored save), so reading is
// limited by default, like the JSON reader: a text longer than
// kMaxXmlTextBytes, or with elements nested deeper than kMaxXmlDepth (the
// root element is one level), is refused like a text that is not
// well-formed. The parser itself does not recurse, and the depth is checked
// before any walk of the document.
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

namespace pugi {
struct xml_node_struct;
}

namespace s3d::records {

// The save document is a few hundred bytes and two levels deep.
inline constexpr std::size_t kMaxXmlTextBytes = std::size_t{256} << 10;  // 256 KiB
inline constexpr std::size_t kMaxXmlDepth = 64;

struct XmlLimits {
  std::size_t maxBytes = kMaxXmlTextBytes;
  std::size_t maxDepth = kMaxXmlDepth;
};

namespace detail {

void xmlWriteText(std::string& out, std::string_view text);
void xmlWriteInteger(std::string& out, int64_t value);
void xmlWriteFloat(std::string& out, float value);
void xmlWriteDouble(std::string& out, double value);
void xmlWriteIndent(std::string& out, int depth);

bool xmlParseBool(std::string_view text, bool& out);
bool xmlParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out);
bool xmlParseFloat(std::string_view text, float& out);
bool xmlParseDouble(std::string_view text, double& out);
bool xmlFail(std::string* error, const std::string& path, std::string_view expected, std::string_view found);

// A view of one element of a parsed document; valid while the XmlDocument lives.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
  bool valid() const { return node_ != nullptr; }
  std::string_view name() const;
  XmlNode firstElement() const;
  XmlNode nextElement() const;
  // The element's own character data (text and CDATA children, joined).
  std::string text() const;
  bool attribute(std::string_view name, std::string& out) const;

 private:
  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  // Parses and checks well-formedness, including a single root element, and
  // the limits.
  bool parse(std::string_view text, std::string* error, const XmlLimits& limits = {});
  XmlNode root() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The element name the serializer gives a vector's items of type V.
template <class V>
std::string xmlItemName() {
  if constexpr (std::is_same_v<V, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<V, std::string>) {
    return "string";
  } else if constexpr (std::is_enum_v<V>) {
    return xmlItemName<std::underlying_type_t<V>>();
  } else if constexpr (std::is_same_v<V, signed char>) {
    return "byte";
  } else if constexpr (isRecordInteger<V> && sizeof(V) == 2) {
    return "short";
  } else if constexpr (isRecordInteger<V> && sizeof(V) == 4) {
    return "int";
  } else if constexpr (isRecordInteger<V> && sizeof(V) == 8) {
    return "long";
  } else if constexpr (std::is_same_v<V, float>) {
    return "float";
  } else if constexpr (std::is_same_v<V, double>) {
    return "double";
  } else if constexpr (isVector<V>) {
    std::string item = xmlItemName<typename V::value_type>();
    if (!item.empty() && item[0] >= 'a' && item[0] <= 'z') item[0] = static_cast<char>(item[0] - 'a' + 'A');
    return "ArrayOf" + item;
  } else if constexpr (Record<V>) {
    return std::string(recordName<V>());
  } else {
    static_assert(unsupportedField<V>, "this field type has no XML form");
    return {};
  }
}

template <class V>
void xmlWriteElement(std::string& out, std::string_view name, const V& value, int depth);

template <Record T>
void xmlWriteFields(std::string& out, const T& record, int depth) {
  forEachField(record, [&](std::string_view name, const auto& member) { xmlWriteElement(out, name, member, depth); });
}

inline void xmlOpen(std::string& out, std::string_view name, int depth) {
  out += '\n';
  xmlWriteIndent(out, depth);
  out += '<';
  out += name;
  out += '>';
}
inline void xmlClose(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
}
inline void xmlEmpty(std::string& out, std::string_view name, int depth) {
  out += '\n';
  xmlWriteIndent(out, depth);
  out += '<';
  out += name;
  out += " />";
}
inline void xmlCloseBlock(std::string& out, std::string_view name, int depth) {
  out += '\n';
  xmlWriteIndent(out, depth);
  xmlClose(out, name);
}

template <class V>
void xmlWriteElement(std::string& out, std::string_view name, const V& value, int depth) {
  if constexpr (std::is_same_v<V, std::string>) {
    if (value.empty()) return xmlEmpty(out, name, depth);
    xmlOpen(out, name, depth);
    xmlWriteText(out, value);
    xmlClose(out, name);
  } else if constexpr (std::is_same_v<V, bool>) {
    xmlOpen(out, name, depth);
    out += value ? "true" : "false";
    xmlClose(out, name);
  } else if constexpr (std::is_enum_v<V>) {
    xmlWriteElement(out, name, static_cast<std::underlying_type_t<V>>(value), depth);
  } else if constexpr (isRecordInteger<V>) {
    xmlOpen(out, name, depth);
    xmlWriteInteger(out, static_cast<int64_t>(value));
    xmlClose(out, name);
  } else if constexpr (std::is_same_v<V, float>) {
    xmlOpen(out, name, depth);
    xmlWriteFloat(out, value);
    xmlClose(out, name);
  } else if constexpr (std::is_same_v<V, double>) {
    xmlOpen(out, name, depth);
    xmlWriteDouble(out, value);
    xmlClose(out, name);
  } else if constexpr (isVector<V>) {
    if (value.empty()) return xmlEmpty(out, name, depth);
    const std::string item = xmlItemName<typename V::value_type>();
    xmlOpen(out, name, depth);
    for (const auto& element : value) {
      xmlWriteElement(out, item, static_cast<const typename V::value_type&>(element), depth + 1);
    }
    xmlCloseBlock(out, name, depth);
  } else if constexpr (Record<V>) {
    if constexpr (fieldCount<V>() == 0) {
      xmlEmpty(out, name, depth);
    } else {
      xmlOpen(out, name, depth);
      xmlWriteFields(out, value, depth + 1);
      xmlCloseBlock(out, name, depth);
    }
  } else {
    static_assert(unsupportedField<V>, "this field type has no XML form");
  }
}

template <class V>
bool xmlReadValue(const XmlNode& node, V& value, const std::string& path, std::string* error);

template <Record T>
bool xmlReadFields(const XmlNode& element, T& record, const std::string& path, std::string* error) {
  for (XmlNode child = element.firstElement(); child.valid(); child = child.nextElement()) {
    bool ok = true;
    // An element the record does not have is skipped; a repeated one wins last.
    visitField(record, child.name(), [&](auto& member) {
      ok = xmlReadValue(child, member, path + "/" + std::string(child.name()), error);
    });
    if (!ok) return false;
  }
  return true;
}

template <class V>
bool xmlReadValue(const XmlNode& node, V& value, const std::string& path, std::string* error) {
  if constexpr (std::is_same_v<V, std::string>) {
    value = node.text();
    return true;
  } else if constexpr (std::is_same_v<V, bool>) {
    std::string text = node.text();
    return xmlParseBool(text, value) || xmlFail(error, path, "true, false, 1 or 0", text);
  } else if constexpr (std::is_enum_v<V>) {
    std::underlying_type_t<V> raw{};
    if (!xmlReadValue(node, raw, path, error)) return false;
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (isRecordInteger<V>) {
    std::string text = node.text();
    int64_t raw = 0;
    if (!xmlParseInteger(text, std::numeric_limits<V>::min(), std::numeric_limits<V>::max(), raw)) {
      return xmlFail(error, path, "an integer in the field's range", text);
    }
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (std::is_same_v<V, float>) {
    std::string text = node.text();
    return xmlParseFloat(text, value) || xmlFail(error, path, "a number", text);
  } else if constexpr (std::is_same_v<V, double>) {
    std::string text = node.text();
    return xmlParseDouble(text, value) || xmlFail(error, path, "a number", text);
  } else if constexpr (isVector<V>) {
    using Item = typename V::value_type;
    const std::string itemName = xmlItemName<Item>();
    V items;
    for (XmlNode child = node.firstElement(); child.valid(); child = child.nextElement()) {
      if (child.name() != itemName) continue;
      Item item{};
      if (!xmlReadValue(child, item, path + "/" + itemName, error)) return false;
      items.push_back(std::move(item));
    }
    value = std::move(items);
    return true;
  } else if constexpr (Record<V>) {
    return xmlReadFields(node, value, path, error);
  } else {
    static_assert(unsupportedField<V>, "this field type has no XML form");
    return false;
  }
}

}  // namespace detail

template <Record T>
std::string toXml(const T& record) {
  constexpr std::string_view name = recordName<T>();
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<";
  out += name;
  out += " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
  if constexpr (fieldCount<T>() == 0) {
    out += " />";
  } else {
    out += '>';
    detail::xmlWriteFields(out, record, 1);
    out += "\n</";
    out += name;
    out += '>';
  }
  return out;
}

template <Record T>
bool fromXml(std::string_view text, T& out, std::string* error = nullptr, const XmlLimits& limits = {}) {
  detail::XmlDocument document;
  if (!document.parse(text, error, limits)) return false;
  detail::XmlNode root = document.root();
  constexpr std::string_view name = recordName<T>();
  if (root.name() != name) {
    return detail::xmlFail(error, "", std::string("the root element ") + std::string(name),
                           std::string("element ") + std::string(root.name()));
  }
  std::string ns;
  if (root.attribute("xmlns", ns) && !ns.empty()) {
    return detail::xmlFail(error, std::string(name), "no namespace", "namespace " + ns);
  }
  T copy = out;
  if (!detail::xmlReadFields(root, copy, std::string(name), error)) return false;
  out = std::move(copy);
  return true;
}

}  // namespace s3d::records

namespace s3d {
using records::fromXml;
using records::toXml;
}  // namespace s3d
