// Layers by name and the masks made from them. Every object sits on one of
// 32 layers; ray casts and overlap tests take a mask of the layers they see.
// The table of names lives in one place (engine/physics/Layers.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace s3d {

class Layers {
 public:
  static constexpr int kCount = 32;

  // The named layers of the table, for code that needs them as numbers.
  static constexpr int kDefault = 0;
  static constexpr int kTransparentFX = 1;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr int kWater = 4;
  static constexpr int kUI = 5;
  static constexpr int kBoardLayer = 8;
  static constexpr int kDieValue = 9;

  // The layer with this name ("Default", "BoardLayer", ...), or -1 with a
  // log line when no layer has that name.
  static int nameToLayer(std::string_view name);
  // The name of a layer, or "" when the layer has none or is out of range.
  static std::string_view layerToName(int layer);
};

class LayerMask {
 public:
  // No layer at all.
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(std::uint32_t bits) : bits_(bits) {}

  // The mask of the named layers; an unknown name is logged and left out.
  static LayerMask getMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static LayerMask getMask(const Names&... names) {
    return getMask({std::string_view(names)...});
  }

  static constexpr LayerMask everything() { return LayerMask(0xFFFFFFFFu); }
  static constexpr LayerMask nothing() { return LayerMask(0u); }
  // What ray casts see unless told otherwise: every layer but "Ignore Raycast".
  static constexpr LayerMask defaultRaycastLayers() { return LayerMask(~(1u << Layers::kIgnoreRaycast)); }
  // The mask of one layer (empty for a layer out of range).
  static constexpr LayerMask ofLayer(int layer) {
    return layer >= 0 && layer < Layers::kCount ? LayerMask(1u << layer) : LayerMask();
  }

  constexpr bool contains(int layer) const {
    return layer >= 0 && layer < Layers::kCount && (bits_ & (1u << layer)) != 0;
  }
  constexpr std::uint32_t value() const { return bits_; }

  constexpr LayerMask operator|(LayerMask other) const { return LayerMask(bits_ | other.bits_); }
  constexpr LayerMask operator&(LayerMask other) const { return LayerMask(bits_ & other.bits_); }
  constexpr LayerMask operator~() const { return LayerMask(~bits_); }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;

 private:
  std::uint32_t bits_ = 0;
};

}  // namespace s3d
