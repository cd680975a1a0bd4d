// What the window draws for an object: a mesh (or a posable figure) in a
// colour, with or without shadows, partly unlit when it glows. The game's
// scene builders attach the meshes they make; an engine primitive can be
// named instead ("cube", "sphere", ...). The headless engine keeps it as
// data only; the renderer reads it each frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"
#include "platform/render/Figure.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <string_view>
#include <utility>

namespace s3d {

class MeshRenderer final : public Component {
 public:
  explicit MeshRenderer(GameObject& owner, Mesh mesh, Color color = Color::white())
      : Component(owner), mesh_(std::move(mesh)), color_(color) {}
  // An engine primitive by name (see platform/render/Shapes.h). The cube is
  // drawn at its object's box collider's size when it has one.
  explicit MeshRenderer(GameObject& owner, std::string_view primitive = "cube", Color color = Color::white());
  explicit MeshRenderer(GameObject& owner, std::shared_ptr<const Figure> figure, Color color = Color::white())
      : Component(owner), figure_(std::move(figure)), color_(color) {}

  const Mesh& mesh() const { return mesh_; }
  void setMesh(Mesh mesh) { mesh_ = std::move(mesh); }
  // When set, drawn posed instead of the mesh.
  const std::shared_ptr<const Figure>& figure() const { return figure_; }
  void setFigure(std::shared_ptr<const Figure> figure) { figure_ = std::move(figure); }
  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }
  bool castShadows() const { return castShadows_; }
  void setCastShadows(bool value) { castShadows_ = value; }
  // Whether shadows fall on it: a surface where none can be seen is drawn
  // without looking them up.
  bool receiveShadows() const { return receiveShadows_; }
  void setReceiveShadows(bool value) { receiveShadows_ = value; }
  // 0..1: how much of the colour is drawn unlit.
  float glow() const { return glow_; }
  void setGlow(float value) { glow_ = value; }
  // Whether the mesh is a unit shape to be sized by the object's box collider.
  bool fitsBoxCollider() const { return fitsBoxCollider_; }
  void setFitsBoxCollider(bool value) { fitsBoxCollider_ = value; }

 private:
  Mesh mesh_;
  std::shared_ptr<const Figure> figure_;
  Color color_;
  bool castShadows_ = true;
  bool receiveShadows_ = true;
  float glow_ = 0;
  bool fitsBoxCollider_ = false;
};

}  // namespace s3d
