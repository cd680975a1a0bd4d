// The non-template half of platform/records/Xml.h: text escaping and number
// forms for the writer, value parsing for the reader, and the parsed
// document over pugixml.
#include "platform/records/Xml.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>

namespace s3d::records::detail {
namespace {

std::string_view trimXmlSpace(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

template <class F>
void appendShortest(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return;
  for (char* p = buffer; p != end; ++p) {
    if (*p == 'e') *p = 'E';  // the serializer's "R" form: 1E+20
  }
  out.append(buffer, end);
}

template <class F>
bool parseFloating(std::string_view text, F& out) {
  text = trimXmlSpace(text);
  if (text == "INF" || text == "+INF") {
    out = std::numeric_limits<F>::infinity();
    return true;
  }
  if (text == "-INF") {
    out = -std::numeric_limits<F>::infinity();
    return true;
  }
  if (text == "NaN") {
    out = std::numeric_limits<F>::quiet_NaN();
    return true;
  }
  // XML Schema allows one leading '+'; from_chars takes only '-'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  if (text.empty()) return false;
  F value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace

void xmlWriteText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\n':
      case '\t': out += c; break;
      default:
        // A raw carriage return would come back as a line feed (XML's
        // end-of-line rule); other controls are not XML characters at all.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("&#x{:X};", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
}

void xmlWriteInteger(std::string& out, int64_t value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec == std::errc()) out.append(buffer, end);
}

void xmlWriteFloat(std::string& out, float value) { appendShortest(out, value); }
void xmlWriteDouble(std::string& out, double value) { appendShortest(out, value); }

void xmlWriteIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

bool xmlParseBool(std::string_view text, bool& out) {
  text = trimXmlSpace(text);
  if (text == "true" || text == "1") {
    out = true;
    return true;
  }
  if (text == "false" || text == "0") {
    out = false;
    return true;
  }
  return false;
}

bool xmlParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out) {
  text = trimXmlSpace(text);
  // XML Schema integers may carry a '+'; from_chars takes only '-'.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < min || value > max) return false;
  out = value;
  return true;
}

bool xmlParseFloat(std::string_view text, float& out) { return parseFloating(text, out); }
bool xmlParseDouble(std::string_view text, double& out) { return parseFloating(text, out); }

bool xmlFail(std::string* error, const std::string& path, std::string_view expected, std::string_view found) {
  if (error != nullptr) {
    *error = fmt::format("{}: expected {}, found '{}'", path.empty() ? "document" : path, expected, found);
  }
  return false;
}

std::string_view XmlNode::name() const {
  if (node_ == nullptr) return {};
  return pugi::xml_node(node_).name();
}

XmlNode XmlNode::firstElement() const {
  if (node_ == nullptr) return XmlNode();
  for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return XmlNode(child.internal_object());
  }
  return XmlNode();
}

XmlNode XmlNode::nextElement() const {
  if (node_ == nullptr) return XmlNode();
  for (pugi::xml_node sibling = pugi::xml_node(node_).next_sibling(); sibling; sibling = sibling.next_sibling()) {
    if (sibling.type() == pugi::node_element) return XmlNode(sibling.internal_object());
  }
  return XmlNode();
}

std::string XmlNode::text() const {
  std::string result;
  if (node_ == nullptr) return result;
  for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) result += child.value();
  }
  return result;
}

bool XmlNode::attribute(std::string_view name, std::string& out) const {
  if (node_ == nullptr) return false;
  for (pugi::xml_attribute a = pugi::xml_node(node_).first_attribute(); a; a = a.next_attribute()) {
    if (name == a.name()) {
      out = a.value();
      return true;
    }
  }
  return false;
}

struct XmlDocument::Impl {
  pugi::xml_document document;
  pugi::xml_node root;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::parse(std::string_view text, std::string* error, const XmlLimits& limits) {
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    impl_->document.reset();
    impl_->root = pugi::xml_node();
    return false;
  };
  if (text.size() > limits.maxBytes) {
    return fail(fmt::format("refused: the text is {} bytes, more than the {} allowed", text.size(), limits.maxBytes));
  }

  // The saved text names utf-16 but holds UTF-8 bytes (it was a UTF-16
  // string in memory on the phone and went to the store as text), so the
  // declaration is not believed; only a byte-order mark changes the reading.
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
    encoding = pugi::encoding_utf16_le;
  } else if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE &&
             static_cast<unsigned char>(text[1]) == 0xFF) {
    encoding = pugi::encoding_utf16_be;
  } else if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
             static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    text.remove_prefix(3);
  }

  // ws_pcdata_single keeps "<name>  </name>" as two spaces, as the
  // serializer would read it, without keeping the layout between elements.
  // fragment keeps text outside the root (pugixml drops it otherwise), so
  // the check below can refuse it.
  unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  pugi::xml_parse_result result = impl_->document.load_buffer(text.data(), text.size(), flags, encoding);
  if (!result) {
    return fail(fmt::format("not well-formed XML: {} at offset {}", result.description(), result.offset));
  }
  // A document has exactly one root element and no text outside it.
  pugi::xml_node root;
  for (pugi::xml_node child = impl_->document.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      if (root) return fail("not well-formed XML: more than one root element");
      root = child;
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      return fail("not well-formed XML: text outside the root element");
    }
  }
  if (!root) return fail("not well-formed XML: no root element");
  // The depth, walked without recursion: down to the first child, else on
  // to the next sibling, else back up until a parent has one.
  std::size_t depth = 1;
  for (pugi::xml_node node = root; node;) {
    if (node.type() == pugi::node_element && depth > limits.maxDepth) {
      return fail(fmt::format("refused: elements are nested more than {} levels deep", limits.maxDepth));
    }
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  impl_->root = root;
  return true;
}

XmlNode XmlDocument::root() const { return XmlNode(impl_->root.internal_object()); }

}  // namespace s3d::records::detail
