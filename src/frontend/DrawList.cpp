/*
 * Builds one frame's draw list in a single pass over the engine's objects. Each object may add a
 * world label, supply the sun and add drawable items, in that order. A renderer with a figure
 * becomes one item per posed joint, any other becomes one item for its mesh. Both paths end in
 * push, which files the mesh in the library, records the item under the mesh's key and widens the
 * scene bounds, so a listed key can be found in that library.
 */
#include "frontend/DrawList.h"

#include "engine/core/Engine.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/Figure.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Pulse.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

using s3d::Mat4;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

// All eight corners are transformed because a rotation can make any of them the outermost. The
// bits of i pick max or min for x, y and z: i = 5 takes max x, min y, max z.
void addBounds(DrawList& list, const Mesh& mesh, const Mat4& model) {
  const Bounds b = mesh.bounds();
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    const Vec3 p = Vec3(model * s3d::Vec4(corner, 1));
    // The first corner seeds the box, so the default value of sceneBounds never stretches it.
    if (!list.hasBounds) {
      list.sceneBounds = {p, p};
      list.hasBounds = true;
    }
    list.sceneBounds.min = glm::min(list.sceneBounds.min, p);
    list.sceneBounds.max = glm::max(list.sceneBounds.max, p);
  }
}

void push(DrawList& list, MeshLibrary& library, const s3d::Mesh& mesh, const std::string& object, const Mat4& model,
          Vec4 tint, bool shadows, float glow, bool receives = true) {
  const Mesh& data = library.add(mesh);
  list.items.push_back({mesh.key(), model, tint, shadows, glow, object, receives});
  addBounds(list, data, model);
}

s3d::Pose poseOf(const s3d::GameObject& object, const s3d::Figure& figure) {
  s3d::Pose pose;
  // The offset of 0 to 6 seconds keeps figures from moving in step: index 9 runs 2 seconds ahead
  // of index 7.
  pose.phase = static_cast<float>(s3d::Time::unscaledTime()) + static_cast<float>(object.handle().index % 7);
  s3d::MotionCue cue;
  bool animated = false;
  // A model hung under the object that moves it takes its motion from the
  // nearest animator up its parents.
  const s3d::Animator* animator = nullptr;
  for (const s3d::Transform* t = &object.transform(); t && !animator; t = t->parent()) {
    animator = t->gameObject().getComponent<s3d::Animator>();
  }
  // The search stops at the nearest animator even if it has no controller; the object's own
  // Animation is then tried instead.
  if (animator && animator->controller()) {
    cue.state = animator->currentStateName();
    for (const auto& state : animator->controller()->states) {
      if (state.name == animator->currentStateName()) cue.clip = state.clip.name;
    }
    cue.animator = animator;
    pose.time = animator->currentTime();
    // The stride follows the ground the model covers.
    pose.speed = std::max(1.0f, animator->walkSpeed());
    animated = true;
  } else if (const auto* animation = object.getComponent<s3d::Animation>(); animation && !animation->playingClip().empty()) {
    cue.state = animation->playingClip();
    pose.time = animation->time();
    animated = true;
  }
  // Without a playing state or clip, or without a motionOf, the pose keeps its default motion.
  if (animated && figure.motionOf) pose.motion = figure.motionOf(cue);
  return pose;
}

// Joints and parts are matched by index, up to the shorter list, so an empty part is skipped
// without shifting the others. A joint matrix is in figure space, hence model goes on its left.
void addFigure(DrawList& list, MeshLibrary& library, const s3d::GameObject& object, const s3d::Figure& figure,
               const Mat4& model) {
  const std::vector<Mat4> joints = s3d::poseFigure(figure, poseOf(object, figure));
  for (std::size_t i = 0; i < figure.parts.size() && i < joints.size(); ++i) {
    if (!figure.parts[i]) continue;
    push(list, library, figure.parts[i], object.name(), model * joints[i], Vec4(1), true, 0);
  }
}

// A pulse swells and turns its model on unscaled time.
Mat4 pulsed(const Mat4& model, const s3d::Pulse& pulse) {
  const float t = static_cast<float>(s3d::Time::unscaledTime());
  const float size = 1 + pulse.swell * std::sin(t * pulse.swellRate);
  // Multiplying on the right turns and swells the model about its own origin and y axis, wherever
  // it stands. A swell of 0.1 keeps the size between 0.9 and 1.1.
  const Mat4 shaken = glm::rotate(model, pulse.shake * std::sin(t * pulse.shakeRate), Vec3(0, 1, 0));
  return glm::scale(shaken, Vec3(size));
}

}  // namespace

// The first mesh stored under a key stays: a later one with the same key is ignored and the stored
// data returned, so different shapes need different keys.
const Mesh& MeshLibrary::add(const s3d::Mesh& mesh) {
  auto it = meshes_.find(mesh.key());
  if (it == meshes_.end()) it = meshes_.emplace(mesh.key(), mesh).first;
  return it->second.data();
}

const Mesh* MeshLibrary::find(const std::string& key) const {
  const auto it = meshes_.find(key);
  return it == meshes_.end() ? nullptr : &it->second.data();
}

DrawList buildDrawList(MeshLibrary& library) {
  DrawList list;
  const auto& objects = s3d::Engine::get().objects();
  for (const auto& owned : objects) {
    const s3d::GameObject& object = *owned;
    if (object.isPendingDestroy() || !object.activeInHierarchy()) continue;

    // Text outside any canvas stands in the world (a nickname over a model).
    if (const auto* text = object.getComponent<s3d::Text>(); text && text->enabled() && !object.getComponentInParent<s3d::Canvas>()) {
      const s3d::Color c = text->color();
      list.labels.push_back({object.transform().position(), text->text(), text->fontSize(), Vec4(c.r, c.g, c.b, c.a)});
    }

    if (const auto* light = object.getComponent<s3d::Light>(); light && light->enabled() && !list.hasLight) {
      const Vec3 along = object.transform().forward();
      // A forward vector of almost no length cannot be normalised; such a light is passed over and
      // a later one may still become the sun.
      if (glm::dot(along, along) > 1e-6f) {
        list.toLight = -glm::normalize(along);
        list.hasLight = true;
        list.shadowCentre = object.transform().position();
        list.shadowReach = light->shadowReach;
      }
    }

    const auto* renderer = object.getComponent<s3d::MeshRenderer>();
    // Labels and lights are read before this test, since their objects need not have a renderer.
    if (!renderer || !renderer->enabled()) continue;
    Mat4 model = object.transform().localToWorldMatrix();
    if (const s3d::Figure* figure = renderer->figure().get()) {
      addFigure(list, library, object, *figure, model);
      // A figure takes precedence over a mesh, and the collider fit, pulse and renderer colour
      // below do not apply to it.
      continue;
    }
    if (!renderer->mesh()) continue;
    if (renderer->fitsBoxCollider()) {
      // Scaling on the right acts in the mesh's own axes, before the object's transform: a unit
      // cube with collider size (2, 1, 3) becomes 2 by 1 by 3.
      if (const auto* collider = object.getComponent<s3d::BoxCollider>()) model = glm::scale(model, collider->size());
    }
    if (const auto* pulse = object.getComponent<s3d::Pulse>(); pulse && pulse->enabled()) model = pulsed(model, *pulse);
    const s3d::Color c = renderer->color();
    push(list, library, renderer->mesh(), object.name(), model, Vec4(c.r, c.g, c.b, c.a), renderer->castShadows(),
         renderer->glow(), renderer->receiveShadows());
  }
  return list;
}

}  // namespace frontend
