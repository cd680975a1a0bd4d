/*
 * Checks key paths segment by segment and makes refused ones printable. validateKeyPath cuts the
 * path at each "/" and hands every part to isValidKey, which looks for forbidden bytes first and
 * then for malformed UTF-8. The first rule broken ends the check, and its text goes to the
 * caller's `reason` when one was given.
 */
#include "engine/records/KeyPath.h"

#include <fmt/format.h>

namespace s3d::cloud {
namespace {

bool fail(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
  return false;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned int code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // is refused before the loop reads past it.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Smallest code point each length may carry, indexed by the number of continuation bytes. The
    // bytes C0 AF decode to 0x2F, below the 0x80 a two-byte form needs, so this second spelling of
    // "/" is refused.
    static constexpr unsigned int kMin[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool isValidKey(std::string_view key, std::string* reason) {
  if (key.empty()) return fail(reason, "an empty segment");
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return fail(reason, "a control character in a segment");
    switch (c) {
      case '.':
      case '$':
      case '#':
      case '[':
      case ']':
      case '/':
        return fail(reason, fmt::format("the character '{}' in a segment", c));
      default:
        break;
    }
  }
  if (!isUtf8(key)) return fail(reason, "a segment that is not valid UTF-8");
  return true;
}

// `segments` is written only once the whole path has passed; on failure it keeps its old contents.
bool validateKeyPath(std::string_view path, std::vector<std::string>* segments, std::string* reason) {
  if (path.empty()) return fail(reason, "an empty key path");
  if (path.size() > kMaxKeyPathBytes) return fail(reason, fmt::format("longer than {} bytes", kMaxKeyPathBytes));
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (!isValidKey(part, reason)) return false;
    parts.emplace_back(part);
    // Leaving only after the part is checked means "a/" yields "a" and then an empty part, which
    // is refused.
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments != nullptr) *segments = std::move(parts);
  return true;
}

std::string printablePath(std::string_view path) {
  std::string out;
  // The cut counts input bytes, and an escaped byte takes four characters, so the result can be
  // longer than 120.
  for (char c : path.substr(0, 120)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  if (path.size() > 120) out += "...";
  return out;
}

}  // namespace s3d::cloud
