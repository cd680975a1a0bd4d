// A JSON tree kept as leaves under key paths ("User_1/cmData" -> "\"...\""),
// as the cloud records are stored: a node is written by replacing every
// leaf at or below its path, and read back by gathering them. Shared by the
// game's embedded cloud database and the room server's records, so both
// split and rebuild a tree the same way.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace s3d::records {

using JsonLeaf = std::pair<std::string, std::string>;  // full key path, compact JSON

// Compact JSON; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpCompact(const nlohmann::json& value);

// The leaves of `value` placed at `path`: null gives none, an object one
// per member below it, anything else one leaf at the path itself. False,
// with the reason, when a member's name cannot be a key.
bool flattenJson(const nlohmann::json& value, const std::string& path, std::vector<JsonLeaf>& leaves,
                 std::string& error);

// Puts one stored leaf into `tree` at its path relative to the node read
// (the part after "node/").
void placeLeaf(nlohmann::json& tree, std::string_view relativePath, nlohmann::json value);

}  // namespace s3d::records
