/*
 * Cleans a typed name in one pass over its UTF-8 sequences, counting characters rather than bytes.
 * The same cleaning runs on saving and on reading back, so a stored text meets the same limits
 * however it got there.
 */
#include "online/PlayerNickname.h"

#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"

namespace playerNickname {

std::string clean(const std::string& typed) {
  std::string out;
  std::size_t characters = 0;
  bool pendingSpace = false;
  for (std::size_t i = 0; i < typed.size();) {
    const auto c = static_cast<unsigned char>(typed[i]);
    // The length of this UTF-8 sequence (a stray byte counts as one).
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + length > typed.size()) break;
    if (c < 0x20 || c == 0x7f || c == ' ') {
      // A space is only noted until a character follows, so "  Al  Bo " becomes "Al Bo".
      if (c == ' ' && !out.empty()) pendingSpace = true;
      i += length;
      continue;
    }
    // A noted space counts too: after 15 characters, a space and a letter would make 17, so the
    // name ends without either.
    const std::size_t needed = characters + 1 + (pendingSpace ? 1 : 0);
    if (needed > kMaxLength) break;
    if (pendingSpace) {
      out.push_back(' ');
      ++characters;
      pendingSpace = false;
    }
    out.append(typed, i, length);
    ++characters;
    i += length;
  }
  return out;
}

std::string remembered() { return clean(s3d::StoredSettings::getString(kStoredKey)); }

bool remember(const std::string& name) {
  const std::string cleaned = clean(name);
  if (s3d::StoredSettings::setString(kStoredKey, cleaned)) return true;
  s3d::log::warn("the online name could not be kept for the next visit ({})", s3d::StoredSettings::lastWriteError());
  return false;
}

}  // namespace playerNickname
