// Who may read and write which key paths of the records tree. The rules
// themselves are one table in AccessRules.cpp, the one place they are
// written down; WIRE.md repeats it for clients.
#pragma once

#include <string>
#include <string_view>

namespace s3d::server {

// The area of the tree a player owns: "User_" followed by its id.
std::string ownPathOf(std::string_view playerId);

struct AccessDecision {
  bool allowed = false;
  std::string reason;  // why not, for the refusal the client receives
};

// For a valid key path and a signed-in player.
AccessDecision mayRead(std::string_view path, std::string_view playerId);
AccessDecision mayWrite(std::string_view path, std::string_view playerId);

}  // namespace s3d::server
