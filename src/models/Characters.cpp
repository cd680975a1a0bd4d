#include "models/Characters.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/log/Log.h"
#include "platform/math/MatrixTransform.h"
#include "platform/render/Shapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>


using namespace s3d;

namespace models {
namespace {

Mat4 at(Vec3 p) { return glm::translate(Mat4(1), p); }
Mat4 at(Vec3 p, Vec3 scale) { return glm::scale(glm::translate(Mat4(1), p), scale); }
Mat4 rotX(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(1, 0, 0)); }
Mat4 rotZ(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 0, 1)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Motion motionFromState(std::string_view state, std::string_view clip) {
  const std::string s = lower(state) + " " + lower(clip);
  auto has = [&](const char* word) { return s.find(word) != std::string::npos; };
  if (has("crippl") || has("limp")) return Motion::CrippledWalk;
  if (has("run")) return Motion::Run;
  if (has("dance")) return Motion::Dance;
  if (has("jump")) return Motion::Jump;
  if (has("headshake")) return Motion::HeadShake;
  if (has("pointer") || has("hover") || has("over")) return Motion::PointerOver;
  if (has("walk") || has("moving")) return Motion::Walk;
  if (has("closing")) return Motion::Closing;
  if (has("close")) return Motion::Close;
  if (has("open")) return Motion::Open;
  return Motion::Idle;
}

namespace {

// The motion an animation cue shows: the state's (or clip's) words, and the
// demo's jump flag, which shows as a jump whatever the state.
Motion motionOf(const MotionCue& cue) {
  if (cue.animator && cue.animator->controller()) {
    for (const auto& p : cue.animator->controller()->parameters) {
      if (p.name == "isJump" && cue.animator->getBool("isJump")) return Motion::Jump;
    }
  }
  return motionFromState(cue.state, cue.clip);
}

struct Builder {
  Figure f;
  std::vector<MeshData> parts;  // by joint, until the figure is done
  int joint(int parent, Vec3 offset, JointRole role, float phase = 0, float side = 1) {
    f.joints.push_back({parent, offset, role, phase, side});
    parts.emplace_back();
    return static_cast<int>(f.joints.size()) - 1;
  }
  void add(int j, const MeshData& mesh, const Mat4& place = Mat4(1)) { parts[static_cast<std::size_t>(j)].append(mesh, place); }
};

struct Humanoid {
  int root, body, head, armL, armR, legL, legR;
};

// The shared skeleton of the upright figures; the caller dresses it.
Humanoid humanoid(Builder& b, Vec4 skin, Vec4 torso, Vec4 legs, float bulk = 1) {
  Humanoid h{};
  h.root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  h.body = b.joint(h.root, {0, 0.3f, 0}, JointRole::Body);
  b.add(h.body, box({0.26f * bulk, 0.24f, 0.16f * bulk}, torso), at({0, 0.1f, 0}));
  h.head = b.joint(h.body, {0, 0.23f, 0}, JointRole::Head);
  b.add(h.head, sphere(0.085f * std::sqrt(bulk), skin, 12, 8), at({0, 0.07f, 0}));
  h.armL = b.joint(h.body, {0.15f * bulk + 0.02f, 0.2f, 0}, JointRole::ArmLeft, 0, 1);
  h.armR = b.joint(h.body, {-0.15f * bulk - 0.02f, 0.2f, 0}, JointRole::ArmRight, 0, -1);
  for (int arm : {h.armL, h.armR}) {
    b.add(arm, rod({0, 0, 0}, {0, -0.19f, 0}, 0.035f * bulk, torso, 8));
    b.add(arm, sphere(0.038f * bulk, skin, 8, 6), at({0, -0.2f, 0}));
  }
  h.legL = b.joint(h.body, {0.07f * bulk, 0, 0}, JointRole::LegLeft, 0, 1);
  h.legR = b.joint(h.body, {-0.07f * bulk, 0, 0}, JointRole::LegRight, 0.5f, -1);
  for (int leg : {h.legL, h.legR}) {
    b.add(leg, rod({0, 0, 0}, {0, -0.27f, 0}, 0.045f * bulk, legs, 8));
    b.add(leg, box({0.07f * bulk, 0.04f, 0.11f}, legs * Vec4(0.7f, 0.7f, 0.7f, 1)), at({0, -0.28f, 0.02f}));
  }
  return h;
}

Builder knight() {
  Builder b;
  const Vec4 steel = hexColor(0xB8C4CC);
  Humanoid h = humanoid(b, steel, steel, hexColor(0x8E9AA3));
  b.add(h.head, box({0.2f, 0.06f, 0.05f}, hexColor(0x39424A)), at({0, 0.08f, 0.07f}));  // the visor
  b.add(h.head, cone(0.03f, 0.14f, hexColor(0xD7263D), 8), at({0, 0.14f, -0.02f}));    // the plume
  b.add(h.head, sphere(0.045f, hexColor(0xD7263D), 8, 6), at({0, 0.17f, -0.05f}, {0.6f, 1, 1.6f}));
  b.add(h.armR, box({0.03f, 0.32f, 0.015f}, hexColor(0xE8EEF2)), at({0, -0.2f, 0.16f}) * rotX(90));  // sword
  b.add(h.armR, box({0.1f, 0.02f, 0.03f}, hexColor(0x8B5A2B)), at({0, -0.2f, 0.03f}));
  b.add(h.armL, box({0.03f, 0.2f, 0.16f}, hexColor(0x2E5FA8)), at({0.04f, -0.14f, 0.03f}));  // shield
  b.f.name = "KnighChar";
  return b;
}

Builder barbarian() {
  Builder b;
  const Vec4 skin = hexColor(0xD2A679);
  Humanoid h = humanoid(b, skin, hexColor(0x8B5A2B), hexColor(0x5A3A1E), 1.15f);
  b.add(h.body, box({0.18f, 0.1f, 0.17f}, skin), at({0, 0.2f, 0}));
  const Vec4 hair = hexColor(0x3B2314);
  for (int i = 0; i < 6; ++i) {
    const float a = i * std::numbers::pi_v<float> / 3;
    b.add(h.head, sphere(0.04f, hair, 6, 4), at({std::cos(a) * 0.07f, 0.13f + 0.02f * (i % 2), std::sin(a) * 0.07f - 0.02f}));
  }
  b.add(h.armR, rod({0, -0.2f, -0.05f}, {0, -0.2f, 0.3f}, 0.015f, hexColor(0x6B4226), 6));  // axe handle
  b.add(h.armR, box({0.02f, 0.14f, 0.1f}, hexColor(0xA9B3BA)), at({0, -0.2f, 0.26f}));       // its blade
  b.f.name = "Barbarian";
  return b;
}

Builder scifiMan() {
  Builder b;
  const Vec4 suit = hexColor(0xE0E6EE);
  Humanoid h = humanoid(b, suit, suit, hexColor(0xB9C2CC));
  b.add(h.head, box({0.14f, 0.06f, 0.04f}, hexColor(0x3FD0D4)), at({0, 0.08f, 0.07f}));   // visor
  b.add(h.body, box({0.18f, 0.2f, 0.08f}, hexColor(0x8A96A3)), at({0, 0.1f, -0.12f}));    // backpack
  b.add(h.body, sphere(0.025f, hexColor(0xFFE85A), 6, 4), at({0, 0.2f, -0.17f}));        // its light
  b.f.name = "ScifiMan";
  return b;
}

Builder mummy() {
  Builder b;
  const Vec4 wrap = hexColor(0xE8DCC0);
  const Vec4 dark = hexColor(0xB5A582);
  Humanoid h = humanoid(b, wrap, wrap, wrap);
  for (int i = 0; i < 4; ++i) b.add(h.body, box({0.27f, 0.015f, 0.17f}, dark), at({0, 0.02f + i * 0.06f, 0}) * rotZ(i % 2 ? 6.0f : -6.0f));
  b.add(h.head, box({0.18f, 0.015f, 0.18f}, dark), at({0, 0.05f, 0}) * rotZ(8));
  for (float s : {-1.0f, 1.0f}) b.add(h.head, sphere(0.018f, hexColor(0xFFE040), 6, 4), at({0.035f * s, 0.08f, 0.075f}));
  // Arms held out in front, hardly swinging.
  for (int arm : {h.armL, h.armR}) {
    b.f.joints[static_cast<std::size_t>(arm)].restPitch = -80;
    b.f.joints[static_cast<std::size_t>(arm)].swingScale = 0.25f;
  }
  b.f.name = "Mummy";
  return b;
}

Builder minotaur() {
  Builder b;
  const Vec4 fur = hexColor(0x7B4B2A);
  Humanoid h = humanoid(b, fur, fur, hexColor(0x5E3920), 1.25f);
  const Vec4 ivory = hexColor(0xF3E9D2);
  b.add(h.head, cone(0.025f, 0.12f, ivory, 8), at({0.09f, 0.1f, 0}) * rotZ(-60));
  b.add(h.head, cone(0.025f, 0.12f, ivory, 8), at({-0.09f, 0.1f, 0}) * rotZ(60));
  b.add(h.head, box({0.09f, 0.06f, 0.06f}, hexColor(0x9A6A48)), at({0, 0.04f, 0.09f}));  // snout
  b.add(h.head, sphere(0.02f, hexColor(0xE5B53A), 6, 4), at({0, 0.01f, 0.125f}));          // nose ring
  b.add(h.legL, box({0.08f, 0.05f, 0.1f}, hexColor(0x2B2B2B)), at({0, -0.29f, 0.02f}));   // hooves
  b.add(h.legR, box({0.08f, 0.05f, 0.1f}, hexColor(0x2B2B2B)), at({0, -0.29f, 0.02f}));
  b.f.name = "Minotaur";
  return b;
}

Builder bird() {
  Builder b;
  const Vec4 yellow = hexColor(0xFFD23F);
  const Vec4 orange = hexColor(0xF28C28);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.12f, 0}, JointRole::Body);
  b.add(body, sphere(0.17f, yellow, 16, 10), at({0, 0.14f, 0}));
  b.add(body, cone(0.05f, 0.1f, orange, 8), at({0, 0.17f, 0.15f}) * rotX(90));  // beak
  for (float s : {-1.0f, 1.0f}) {
    b.add(body, sphere(0.03f, Vec4(1), 6, 4), at({0.07f * s, 0.23f, 0.12f}));
    b.add(body, sphere(0.016f, hexColor(0x111111), 6, 4), at({0.075f * s, 0.235f, 0.145f}));
    const int wing = b.joint(body, {0.16f * s, 0.16f, 0}, JointRole::Wing, 0, s);
    b.add(wing, sphere(0.08f, hexColor(0xF5C518), 10, 6), at({0.05f * s, 0, 0}, {1, 0.35f, 0.8f}));
    const int leg = b.joint(root, {0.06f * s, 0.12f, 0}, s > 0 ? JointRole::LegLeft : JointRole::LegRight, s > 0 ? 0.0f : 0.5f, s);
    b.add(leg, rod({0, 0, 0}, {0, -0.11f, 0}, 0.014f, orange, 6));
    b.add(leg, box({0.06f, 0.015f, 0.07f}, orange), at({0, -0.115f, 0.02f}));
  }
  b.f.name = "Bird";
  return b;
}

Builder spider() {
  Builder b;
  const Vec4 black = hexColor(0x2B2B2B);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.16f, 0}, JointRole::Body);
  b.add(body, sphere(0.15f, black, 14, 10), at({0, 0.02f, -0.06f}, {1, 0.8f, 1.1f}));
  b.add(body, sphere(0.08f, hexColor(0x3A3A3A), 10, 8), at({0, 0, 0.12f}));
  b.add(body, disc(0.05f, hexColor(0xD7263D), 10), at({0, 0.14f, -0.06f}));  // the red mark
  for (float s : {-1.0f, 1.0f}) b.add(body, sphere(0.018f, hexColor(0xD7263D), 6, 4), at({0.035f * s, 0.03f, 0.19f}));
  for (int i = 0; i < 8; ++i) {
    const float s = i < 4 ? 1.0f : -1.0f;
    const int k = i % 4;
    const float angle = -50 + k * 33.0f;  // fanned from front to back
    const float phase = (k % 2 == 0) == (s > 0) ? 0.0f : 0.5f;
    const int leg = b.joint(body, {0.07f * s, 0, 0.05f - k * 0.04f}, JointRole::SpiderLeg, phase, s);
    const Vec3 dir(std::cos(glm::radians(angle)) * s, 0, -std::sin(glm::radians(angle)));
    const Vec3 knee = dir * 0.17f + Vec3(0, 0.09f, 0);
    const Vec3 foot = dir * 0.27f + Vec3(0, -0.16f, 0);
    b.add(leg, rod({0, 0, 0}, knee, 0.014f, black, 6));
    b.add(leg, sphere(0.018f, black, 6, 4), at(knee));
    b.add(leg, rod(knee, foot, 0.011f, black, 6));
  }
  b.f.name = "Spider";
  return b;
}

Builder horse() {
  Builder b;
  const Vec4 chestnut = hexColor(0xA0522D);
  const Vec4 mane = hexColor(0x3B2314);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.3f, 0}, JointRole::Body);
  b.add(body, box({0.17f, 0.16f, 0.42f}, chestnut), at({0, 0.02f, 0}));
  const int head = b.joint(body, {0, 0.08f, 0.2f}, JointRole::Head);
  b.add(head, box({0.09f, 0.2f, 0.09f}, chestnut), at({0, 0.08f, 0.03f}) * rotX(25));
  b.add(head, box({0.085f, 0.08f, 0.17f}, chestnut), at({0, 0.17f, 0.1f}));
  b.add(head, box({0.03f, 0.16f, 0.08f}, mane), at({0, 0.12f, -0.01f}) * rotX(25));
  for (float s : {-1.0f, 1.0f}) {
    b.add(head, sphere(0.014f, hexColor(0x111111), 6, 4), at({0.044f * s, 0.19f, 0.12f}));
    b.add(head, cone(0.018f, 0.05f, chestnut, 6), at({0.025f * s, 0.21f, 0.05f}));
  }
  const int tail = b.joint(body, {0, 0.06f, -0.21f}, JointRole::Tail);
  b.add(tail, box({0.04f, 0.18f, 0.04f}, mane), at({0, -0.08f, -0.03f}) * rotX(-20));
  const Vec3 hips[4] = {{0.06f, -0.06f, 0.16f}, {-0.06f, -0.06f, 0.16f}, {0.06f, -0.06f, -0.16f}, {-0.06f, -0.06f, -0.16f}};
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const float phase = (i == 0 || i == 3) ? 0.0f : 0.5f;
    const int leg = b.joint(body, hips[i], front ? JointRole::FrontLeg : JointRole::BackLeg, phase, i % 2 ? -1.0f : 1.0f);
    b.add(leg, rod({0, 0, 0}, {0, -0.22f, 0}, 0.028f, chestnut, 8));
    b.add(leg, box({0.05f, 0.03f, 0.05f}, hexColor(0x2B2B2B)), at({0, -0.235f, 0}));
  }
  b.f.name = "Horse";
  return b;
}

std::map<std::string, std::shared_ptr<const Figure>, std::less<>> buildFigures() {
  std::map<std::string, std::shared_ptr<const Figure>, std::less<>> all;
  for (Builder b : {knight(), barbarian(), bird(), spider(), minotaur(), scifiMan(), mummy(), horse()}) {
    auto f = std::make_shared<Figure>(std::move(b.f));
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
      f->parts.push_back(b.parts[i].vertices.empty()
                             ? Mesh()
                             : Mesh::lazy(fmt::format("figure:{}:{}", f->name, i), [part = std::move(b.parts[i])] { return part; }));
    }
    f->motionOf = motionOf;
    f->height = restingHeight(*f);
    all.emplace(f->name, std::move(f));
  }
  return all;
}

const std::map<std::string, std::shared_ptr<const Figure>, std::less<>>& figures() {
  static const auto all = buildFigures();
  return all;
}

}  // namespace

const std::vector<std::string>& characterNames() {
  static const std::vector<std::string> names = {"KnighChar", "Barbarian", "Bird",  "Spider",
                                                 "Minotaur",  "ScifiMan",  "Mummy", "Horse"};
  return names;
}

std::shared_ptr<const Figure> figureOf(std::string_view character) {
  const auto& all = figures();
  const auto it = all.find(character);
  return it == all.end() ? nullptr : it->second;
}

}  // namespace models
