/*
 * Converts between screen points, world points and view matrices for a perspective camera looking
 * along its local +z. The conversions share two helpers: one maps a screen point to the range −1
 * to 1, the other gives half the view's size one unit ahead, and their product times the depth is
 * the sideways offset. Transform, lens values and screen size are read afresh on each call, so a
 * moved camera or resized window needs no notification. The setters refuse clip planes and angles
 * that the projection cannot use.
 */
#include "platform/physics/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/log/Log.h"

namespace s3d {
namespace {

// Half the view's extent at one unit in front of the camera, across and up.
Vec2 halfExtentAtOne(const Camera& camera) {
  // The field of view is the vertical angle. At 60 degrees up is tan(30°), about 0.577, and with
  // an aspect of 16:9 the half width is about 1.026.
  const float up = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
  return {up * camera.aspect(), up};
}

// Maps 0 to −1, the middle to 0 and the full size to 1: on a screen 800 wide, x = 600 gives 0.5.
Vec2 toNormalised(Vec2 screenPoint) {
  return {2 * screenPoint.x / static_cast<float>(Screen::width()) - 1,
          2 * screenPoint.y / static_cast<float>(Screen::height()) - 1};
}

}  // namespace

void Camera::setFieldOfView(float degrees) {
  if (!std::isfinite(degrees) || degrees <= 0 || degrees >= 180) {
    log::warn("field of view {} of the camera on \"{}\" refused; it must lie between 0 and 180 degrees", degrees,
              gameObject().name());
    return;
  }
  fieldOfView_ = degrees;
}

// Checked against the current far plane, so the order of calls matters when both planes move.
// Going from 0.3 and 100 to 200 and 500, the far plane must be set first, or the near value of 200
// is refused.
void Camera::setNearClipPlane(float distance) {
  if (!std::isfinite(distance) || distance <= 0 || distance >= far_) {
    log::warn("near clipping plane {} of the camera on \"{}\" refused; it must lie between 0 and the far plane {}",
              distance, gameObject().name(), far_);
    return;
  }
  near_ = distance;
}

void Camera::setFarClipPlane(float distance) {
  if (!std::isfinite(distance) || distance <= near_) {
    log::warn("far clipping plane {} of the camera on \"{}\" refused; it must lie beyond the near plane {}", distance,
              gameObject().name(), near_);
    return;
  }
  far_ = distance;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

// The ray starts on the near plane, not at the camera's position: local has z = 1, so local *
// near_ lies exactly at depth near_.
Ray Camera::screenPointToRay(Vec2 screenPoint) const {
  const Vec2 n = toNormalised(screenPoint);
  const Vec2 half = halfExtentAtOne(*this);
  const Vec3 local{n.x * half.x, n.y * half.y, 1};
  const Transform& t = transform();
  const Quat rotation = t.rotation();
  return Ray(t.position() + rotation * (local * near_), rotation * local);
}

// The returned z is the signed depth along the camera's axis, negative behind it. Points behind
// also come out mirrored in x and y, because they are divided by a negative depth, so callers
// should look at z first.
Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Transform& t = transform();
  const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  const Vec2 half = halfExtentAtOne(*this);
  // A point in the camera's own plane has no place on the screen; keep it finite.
  const float depth = std::abs(local.z) < 1e-12f ? 1e-12f : local.z;
  const float nx = local.x / (depth * half.x);
  const float ny = local.y / (depth * half.y);
  return {(nx + 1) * 0.5f * static_cast<float>(Screen::width()), (ny + 1) * 0.5f * static_cast<float>(Screen::height()),
          local.z};
}

// Undoes worldToScreenPoint. screen.z is the depth along the camera's axis, not the straight
// distance to the point; at depth 0 each screen point gives the camera's own position.
Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const Vec2 n = toNormalised({screen.x, screen.y});
  const Vec2 half = halfExtentAtOne(*this);
  const Vec3 local{n.x * half.x * screen.z, n.y * half.y * screen.z, screen.z};
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

// Built from position and rotation alone, so the scale of the object does not distort the view.
Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  const Mat4 cameraToWorld = glm::translate(Mat4(1), t.position()) * glm::toMat4(t.rotation());
  // Our cameras look along +z; OpenGL's view space looks along −z.
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

// glm::perspective takes the vertical angle in radians and by default looks along −z, which the
// flip in worldToCameraMatrix provides.
Mat4 Camera::projectionMatrix() const { return glm::perspective(glm::radians(fieldOfView_), aspect(), near_, far_); }

// The first match in the engine's object order wins when several cameras qualify. Null when none
// does.
Camera* Camera::main() {
  for (const auto& object : Engine::get().objects()) {
    if (!object->compareTag("MainCamera") || object->isPendingDestroy() || !object->activeInHierarchy()) continue;
    // Every frame asks (the pointer's ray): walk the components in place.
    for (const auto& component : object->components()) {
      auto* camera = dynamic_cast<Camera*>(component.get());
      if (camera && !component->destroyRequested() && camera->enabled()) return camera;
    }
  }
  return nullptr;
}

}  // namespace s3d
