#include "frontend/DrawList.h"

#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "dice/DieValue.h"
#include "engine/core/Engine.h"
#include "frontend/BoardArt.h"
#include "frontend/Models.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <set>

using s3d::Mat4;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

std::string format(Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4g,%.4g,%.4g", v.x, v.y, v.z);
  return buffer;
}

void addBounds(DrawList& list, const Mesh& mesh, const Mat4& model) {
  const Bounds b = mesh.bounds();
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    const Vec3 p = Vec3(model * s3d::Vec4(corner, 1));
    if (!list.hasBounds) {
      list.sceneBounds = {p, p};
      list.hasBounds = true;
    }
    list.sceneBounds.min = glm::min(list.sceneBounds.min, p);
    list.sceneBounds.max = glm::max(list.sceneBounds.max, p);
  }
}

// The object whose item is being listed, for the item's record.
const std::string* currentObject = nullptr;

void push(DrawList& list, const Mesh& mesh, const std::string& key, const Mat4& model, Vec4 tint, bool shadows,
          float glow = 0) {
  list.items.push_back({key, model, tint, shadows, glow, currentObject ? *currentObject : std::string()});
  addBounds(list, mesh, model);
}

// The die's faces from its marker children: each marker sits just inside a
// face, so the axis it lies along is that face's normal.
std::vector<DieFace> dieFaces(const s3d::GameObject& die) {
  std::vector<DieFace> faces;
  for (const s3d::Transform* child : die.transform().children()) {
    const auto* value = child->gameObject().getComponent<DieValue>();
    if (!value) continue;
    const Vec3 p = child->localPosition();
    const Vec3 a = glm::abs(p);
    Vec3 n(0);
    if (a.x >= a.y && a.x >= a.z) n.x = p.x >= 0 ? 1.0f : -1.0f;
    else if (a.y >= a.z) n.y = p.y >= 0 ? 1.0f : -1.0f;
    else n.z = p.z >= 0 ? 1.0f : -1.0f;
    faces.push_back({value->dieValue, n});
  }
  return faces;
}

Pose poseOf(const s3d::GameObject& object) {
  Pose pose;
  pose.phase = static_cast<float>(s3d::Time::unscaledTime()) + static_cast<float>(object.handle().index % 7);
  if (const auto* animator = object.getComponent<s3d::Animator>(); animator && animator->controller()) {
    std::string clip;
    for (const auto& state : animator->controller()->states) {
      if (state.name == animator->currentStateName()) clip = state.clip.name;
    }
    pose.motion = motionFromState(animator->currentStateName(), clip);
    pose.time = animator->currentTime();
    // The demo's jump trigger and vertical speed show as a jump too.
    if (animator->controller()) {
      for (const auto& p : animator->controller()->parameters) {
        if (p.name == "isJump" && animator->getBool("isJump")) pose.motion = Motion::Jump;
      }
    }
  } else if (const auto* animation = object.getComponent<s3d::Animation>(); animation && !animation->playingClip().empty()) {
    pose.motion = motionFromState(animation->playingClip(), "");
    pose.time = animation->time();
  }
  // Tokens walk at the game's speed (boxes a second); the stride follows.
  pose.speed = static_cast<float>(std::max(1, GameConfi::charMoveSpeed));
  return pose;
}

void addFigure(DrawList& list, MeshLibrary& library, const s3d::GameObject& object, const std::string& name,
               const Mat4& model) {
  const Figure* figure = figureOf(name);
  if (!figure) return;
  const std::vector<Mat4> joints = poseFigure(*figure, poseOf(object));
  for (std::size_t i = 0; i < figure->parts.size(); ++i) {
    if (figure->parts[i].vertices.empty()) continue;
    const std::string key = fmt::format("figure:{}:{}", name, i);
    const Mesh& mesh = library.get(key, [&] { return figure->parts[i]; });
    push(list, mesh, key, model * joints[i], Vec4(1), true);
  }
}

void addBoard(DrawList& list, MeshLibrary& library) {
  const Mesh& slab = library.get("board", [] { return boardSlab(); });
  push(list, slab, "board", Mat4(1), Vec4(1), false);
  // The ladders and snakes from the table; a changed table gives new keys.
  const std::vector<BoardLink> links = linksFromTable([](const std::string& entry) -> std::optional<int> {
    if (const s3d::GameObject* marker = s3d::GameObject::find(entry)) return boardModel::boxAt(marker->transform().position());
    return std::nullopt;
  });
  int snakes = 0;
  for (const BoardLink& link : links) {
    const std::string key = link.ladder ? fmt::format("ladder:{}-{}", link.from, link.to)
                                        : fmt::format("snake:{}-{}:{}", link.from, link.to, snakes);
    const int index = snakes;
    const Mesh& mesh = library.get(key, [&] { return link.ladder ? ladderMesh(link) : snakeMesh(link, index); });
    push(list, mesh, key, Mat4(1), Vec4(1), true);
    if (!link.ladder) ++snakes;
  }
}

const Mesh& primitive(MeshLibrary& library, const std::string& kind, bool& known) {
  known = true;
  if (kind == "sphere") return library.get(kind, [] { return sphere(0.5f, Vec4(1), 20, 12); });
  if (kind == "cylinder") {
    return library.get(kind, [] {
      Mesh m;
      m.append(cylinder(0.5f, 2, Vec4(1), 20), glm::translate(Mat4(1), Vec3(0, -1, 0)));
      return m;
    });
  }
  if (kind == "capsule") {
    return library.get(kind, [] {
      Mesh m;
      m.append(cylinder(0.5f, 1, Vec4(1), 16), glm::translate(Mat4(1), Vec3(0, -0.5f, 0)));
      m.append(sphere(0.5f, Vec4(1), 16, 8), glm::translate(Mat4(1), Vec3(0, 0.5f, 0)));
      m.append(sphere(0.5f, Vec4(1), 16, 8), glm::translate(Mat4(1), Vec3(0, -0.5f, 0)));
      return m;
    });
  }
  if (kind == "plane" || kind == "quad") return library.get("plane", [] { return box({10, 0.01f, 10}, Vec4(1)); });
  known = kind == "cube";
  return library.get("cube", [] { return box({1, 1, 1}, Vec4(1)); });
}

}  // namespace

const Mesh& MeshLibrary::get(const std::string& key, const std::function<Mesh()>& build) {
  auto it = meshes_.find(key);
  if (it == meshes_.end()) it = meshes_.emplace(key, std::make_unique<Mesh>(build())).first;
  return *it->second;
}

const Mesh* MeshLibrary::find(const std::string& key) const {
  const auto it = meshes_.find(key);
  return it == meshes_.end() ? nullptr : it->second.get();
}

DrawList buildDrawList(MeshLibrary& library) {
  static std::set<std::string> unknownLogged;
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
      if (glm::dot(along, along) > 1e-6f) {
        list.toLight = -glm::normalize(along);
        list.hasLight = true;
      }
    }

    const auto* renderer = object.getComponent<s3d::MeshRenderer>();
    if (!renderer || !renderer->enabled()) continue;
    currentObject = &object.name();
    const std::string& kind = renderer->mesh();
    const Mat4 model = object.transform().localToWorldMatrix();
    const s3d::Color c = renderer->color();
    const Vec4 tint(c.r, c.g, c.b, c.a);

    if (kind == "snakesAndLaddersBoard") {
      addBoard(list, library);
    } else if (kind == "ladder" || kind == "snake") {
      // Stand-ins laid from foot to top; the board table draws the real ones.
    } else if (kind == "boardRim") {
      const auto* collider = object.getComponent<s3d::BoxCollider>();
      const Vec3 size = collider ? collider->size() : Vec3(1);
      const std::string key = fmt::format("rim:{}", format(size));
      const Mesh& mesh = library.get(key, [&] { return boardRimWall(size, hexColor(0x6B4226)); });
      push(list, mesh, key, model, Vec4(1), true);
    } else if (kind == "die") {
      const auto* collider = object.getComponent<s3d::BoxCollider>();
      const float size = collider ? collider->size().x : 0.5f;
      const std::vector<DieFace> faces = dieFaces(object);
      std::string key = fmt::format("die:{}", format(Vec3(size)));
      for (const DieFace& f : faces) key += fmt::format(":{}@{}", f.value, format(f.normal));
      const Mesh& mesh = library.get(key, [&] { return dieMesh(size, faces); });
      push(list, mesh, key, model, tint, true);
    } else if (kind.starts_with("character:")) {
      addFigure(list, library, object, kind.substr(10), model);
    } else if (kind == "snakeBiteBurst") {
      // A short flash that swells and shakes.
      const float t = static_cast<float>(s3d::Time::unscaledTime());
      const float pulse = 1 + 0.25f * std::sin(t * 30);
      const Mat4 shaken = glm::rotate(model, 0.25f * std::sin(t * 45), Vec3(0, 1, 0));
      const Mesh& mesh = library.get("biteBurst", [&] { return biteBurst(Vec4(1)); });
      push(list, mesh, "biteBurst", glm::scale(shaken, Vec3(pulse)), tint, false, 0.6f);
    } else {
      bool known = true;
      const Mesh& mesh = primitive(library, kind, known);
      if (!known && unknownLogged.insert(kind).second) {
        s3d::log::warn("renderer: there is no model named \"{}\"; drawing a cube for it", kind);
      }
      Mat4 placed = model;
      if (kind == "cube") {
        if (const auto* collider = object.getComponent<s3d::BoxCollider>()) placed = glm::scale(model, collider->size());
      }
      push(list, mesh, kind == "cube" || !known ? "cube" : (kind == "quad" ? "plane" : kind), placed, tint,
           renderer->castShadows());
    }
  }
  currentObject = nullptr;
  return list;
}

}  // namespace frontend
