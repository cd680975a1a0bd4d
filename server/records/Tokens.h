// Sign-in tokens and player ids: random from the system's cryptographic
// generator, and the one-way hash under which a token is stored, so a copy
// of the database cannot sign anyone in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace s3d::server {

// 32 random bytes as 64 lowercase hex digits; nothing when the generator fails.
std::optional<std::string> newSignInToken();
// "p" and 24 random hex digits: a valid key segment, so "User_<id>" is a path.
std::optional<std::string> newPlayerId();
// SHA-256 of the text, as 64 lowercase hex digits.
std::string tokenHash(std::string_view token);

}  // namespace s3d::server
