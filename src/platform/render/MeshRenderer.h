// What the window draws for an object: a procedural mesh named by kind
// (a cube, the board, the die, a character model, ...) in a colour. The
// headless engine keeps it as data only; the renderer reads it each frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"

#include <string>
#include <utility>

namespace s3d {

class MeshRenderer final : public Component {
 public:
  explicit MeshRenderer(GameObject& owner, std::string mesh = "cube", Color color = Color::white())
      : Component(owner), mesh_(std::move(mesh)), color_(color) {}

  // The procedural mesh's name; the renderer knows how to build each one.
  const std::string& mesh() const { return mesh_; }
  void setMesh(std::string mesh) { mesh_ = std::move(mesh); }
  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }
  bool castShadows() const { return castShadows_; }
  void setCastShadows(bool value) { castShadows_ = value; }

 private:
  std::string mesh_;
  Color color_;
  bool castShadows_ = true;
};

}  // namespace s3d
