/*
 * Flattens a JSON value into leaves and puts leaves back into a tree one at a time. flattenJson
 * descends through objects only, so an array becomes one leaf. placeLeaf can split on "/" because
 * flattenJson refuses member names that contain it.
 */
#include "engine/records/JsonTree.h"

#include <fmt/format.h>

#include "engine/records/KeyPath.h"

namespace s3d::records {

std::string dumpCompact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Appends to `leaves`, so after a false return the leaves found earlier are still there. An empty
// object adds none, just like null.
bool flattenJson(const nlohmann::json& value, const std::string& path, std::vector<JsonLeaf>& leaves,
                 std::string& error) {
  if (value.is_null()) return true;
  if (!value.is_object()) {
    leaves.emplace_back(path, dumpCompact(value));
    return true;
  }
  for (const auto& [key, child] : value.items()) {
    std::string why;
    if (!cloud::isValidKey(key, &why)) {
      error = fmt::format("the member '{}' cannot be a key: {}", cloud::printablePath(key), why);
      return false;
    }
    if (!flattenJson(child, path + "/" + key, leaves, error)) return false;
  }
  return true;
}

void placeLeaf(nlohmann::json& tree, std::string_view relativePath, nlohmann::json value) {
  nlohmann::json* node = &tree;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relativePath.find('/', start);
    const std::string member(relativePath.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                        : slash - start));
    if (slash == std::string_view::npos) {
      (*node)[member] = std::move(value);
      return;
    }
    nlohmann::json& next = (*node)[member];
    // With a leaf at "a" already placed, "a/b" discards its value here, since "a" must become an
    // object.
    if (!next.is_object()) next = nlohmann::json::object();
    node = &next;
    start = slash + 1;
  }
}

}  // namespace s3d::records
