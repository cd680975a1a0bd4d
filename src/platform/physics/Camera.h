// A camera: where the scene is seen from, with a perspective projection.
// It looks along its transform's forward (+z) with up (+y). Screen points
// are in pixels with the origin at the bottom left of the screen
// (Screen::width × Screen::height). The main camera is the first active,
// enabled camera whose object has the tag "MainCamera".
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"
#include "platform/physics/Ray.h"

namespace s3d {

class Camera final : public Component {
 public:
  explicit Camera(GameObject& owner) : Component(owner) {}

  // Vertical field of view in degrees, in (0, 180); default 60.
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees);
  // Distances along forward; 0 < near < far. Defaults 0.3 and 1000.
  float nearClipPlane() const { return near_; }
  void setNearClipPlane(float distance);
  float farClipPlane() const { return far_; }
  void setFarClipPlane(float distance);

  Color backgroundColor() const { return background_; }
  void setBackgroundColor(Color color) { background_ = color; }

  // Width over height of the screen.
  float aspect() const;

  // The ray from the near plane through the screen point, into the scene.
  Ray screenPointToRay(Vec2 screenPoint) const;
  // Pixels x and y, and z the distance in front of the camera along forward.
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The inverse: a screen point at z units in front of the camera.
  Vec3 screenToWorldPoint(Vec3 screen) const;

  // For the renderer: world to view space (looking down view -z, as OpenGL
  // does) and the OpenGL projection with the clipping planes.
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  static Camera* main();

 private:
  float fieldOfView_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  Color background_{0.19f, 0.3f, 0.47f, 1};
};

}  // namespace s3d
