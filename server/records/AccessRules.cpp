#include "server/records/AccessRules.h"

#include <array>
#include <vector>

namespace s3d::server {
namespace {

constexpr std::string_view kOwnPrefix = "User_";

enum class Who {
  Owner,     // the player whose id the path's first segment names
  SignedIn,  // every signed-in player
  Nobody,
};

// A pattern is key segments: "User_*" takes the owner's id from the
// segment, "**" matches any number of segments (none included), anything
// else matches itself. The first rule that matches a path decides.
struct Rule {
  std::string_view pattern;
  Who read;
  Who write;
};

// The rules of the tree.
//   User_<id>/cmData   the player's common data (name, level, score), and
//   and below          anything below it: every signed-in player reads it,
//                      only its player writes it.
//   User_<id>, below   everything else of a player: its player alone.
//   anything else      nobody: the root and other areas are not players' to touch.
constexpr std::array<Rule, 3> kRules{{
    {"User_*/cmData/**", Who::SignedIn, Who::Owner},
    {"User_*/**", Who::Owner, Who::Owner},
    {"**", Who::Nobody, Who::Nobody},
}};

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// Whether the path's segments from `p` on match the pattern's from `q` on;
// `owner` receives the id an owner segment names.
bool matches(const std::vector<std::string_view>& pattern, std::size_t q, const std::vector<std::string_view>& path,
             std::size_t p, std::string_view& owner) {
  if (q == pattern.size()) return p == path.size();
  if (pattern[q] == "**") {
    for (std::size_t skip = p; skip <= path.size(); ++skip) {
      if (matches(pattern, q + 1, path, skip, owner)) return true;
    }
    return false;
  }
  if (p == path.size()) return false;
  if (pattern[q] == "User_*") {
    if (path[p].size() <= kOwnPrefix.size() || path[p].substr(0, kOwnPrefix.size()) != kOwnPrefix) return false;
    owner = path[p].substr(kOwnPrefix.size());
  } else if (pattern[q] != path[p]) {
    return false;
  }
  return matches(pattern, q + 1, path, p + 1, owner);
}

AccessDecision decide(std::string_view path, std::string_view playerId, bool writing) {
  const std::vector<std::string_view> segments = split(path);
  for (const Rule& rule : kRules) {
    std::string_view owner;
    if (!matches(split(rule.pattern), 0, segments, 0, owner)) continue;
    const Who who = writing ? rule.write : rule.read;
    const std::string quoted = "\"" + std::string(path) + "\"";
    switch (who) {
      case Who::SignedIn: return {true, {}};
      case Who::Owner:
        if (owner == playerId) return {true, {}};
        return {false, writing ? "A player writes only under its own path (" + ownPathOf(playerId) + "); " + quoted +
                                     " belongs to another player"
                               : quoted + " belongs to another player and only that player reads it"};
      case Who::Nobody:
        return {false, writing ? "A player writes only under its own path (" + ownPathOf(playerId) + "), not at " + quoted
                               : "Nobody reads " + quoted + "; a player reads under its own path (" +
                                     ownPathOf(playerId) + ") and others' cmData"};
    }
  }
  return {false, "No rule allows that"};
}

}  // namespace

std::string ownPathOf(std::string_view playerId) { return std::string(kOwnPrefix) + std::string(playerId); }

AccessDecision mayRead(std::string_view path, std::string_view playerId) { return decide(path, playerId, false); }
AccessDecision mayWrite(std::string_view path, std::string_view playerId) { return decide(path, playerId, true); }

}  // namespace s3d::server
