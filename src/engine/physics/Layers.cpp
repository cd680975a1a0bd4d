/*
 * Translates between layer numbers and names through a single table built at compile time, and
 * combines named layers into a mask. Lookups by name walk the table; lookups by number index it.
 */
#include "platform/physics/Layers.h"

#include <array>

#include "platform/log/Log.h"

namespace s3d {
namespace {

// The one table of layer names. Unnamed layers are free for later use.
constexpr std::array<std::string_view, Layers::kCount> kNames = [] {
  std::array<std::string_view, Layers::kCount> names{};
  names[Layers::kDefault] = "Default";
  names[Layers::kTransparentFX] = "TransparentFX";
  names[Layers::kIgnoreRaycast] = "Ignore Raycast";
  names[Layers::kWater] = "Water";
  names[Layers::kUI] = "UI";
  names[Layers::kBoardLayer] = "BoardLayer";
  names[Layers::kDieValue] = "DieValue";
  return names;
}();

}  // namespace

int Layers::nameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
  if (!name.empty()) {
    for (int i = 0; i < kCount; ++i) {
      if (kNames[static_cast<std::size_t>(i)] == name) return i;
    }
  }
  log::warn("there is no layer named \"{}\"", name);
  return -1;
}

std::string_view Layers::layerToName(int layer) {
  // A number out of range gives an empty name without a log line, the same answer as for an
  // unnamed layer.
  if (layer < 0 || layer >= kCount) return {};
  return kNames[static_cast<std::size_t>(layer)];
}

LayerMask LayerMask::getMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  // Names are looked up one by one, so each unknown name logs its own warning.
  for (std::string_view name : names) mask = mask | ofLayer(Layers::nameToLayer(name));
  return mask;
}

}  // namespace s3d
