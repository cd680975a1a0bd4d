/*
 * Draws random bytes for tokens and player ids and hashes tokens with SHA-256, passing each result
 * through hex so it can be stored as plain text.
 */
#include "server/records/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

namespace s3d::server {
namespace {

// Writes the high half of each byte first, so 0x2f becomes "2f" and the text is twice the size.
std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xf]);
  }
  return text;
}

template <std::size_t N>
std::optional<std::string> randomHex() {
  std::array<unsigned char, N> bytes{};
  // OpenSSL answers 1 only on success; otherwise the zeroed buffer must not pass for random
  // digits.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  return hex(bytes.data(), bytes.size());
}

}  // namespace

std::optional<std::string> newSignInToken() { return randomHex<32>(); }

std::optional<std::string> newPlayerId() {
  auto digits = randomHex<12>();
  if (!digits) return std::nullopt;
  return "p" + *digits;
}

// Unsalted, so equal tokens give equal hashes and a player can be found by comparing them. A
// failed digest gives an empty string.
std::string tokenHash(std::string_view token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) return {};
  return hex(digest.data(), size);
}

}  // namespace s3d::server
