// The upright characters: one skeleton of rounded solids (a bevelled torso,
// capsule limbs, ball hands), each dressed in its own silhouette: the
// knight's helm, plume, sword and shield, the barbarian's fur vest, wild
// hair and axe, the spaceman's bubble helmet and backpack, the mummy's
// wraps, and the minotaur's bull head.
#include "models/FigureBuilder.h"

#include <cmath>
#include <numbers>

using namespace s3d;

namespace models::figure {
namespace {

constexpr float kHumanPi = std::numbers::pi_v<float>;

// A heater shield's outline, counter-clockwise: a flat top, straight sides
// that round in to a point.
std::vector<Vec2> heaterOutline(float halfWidth, float top, float bottom) {
  std::vector<Vec2> outline;
  const int steps = 10;
  for (int i = 0; i <= steps; ++i) {
    const float s = static_cast<float>(i) / steps;
    outline.push_back({-halfWidth * std::sqrt(std::max(0.0f, 1 - std::pow(s, 2.2f))), top + (bottom - top) * s});
  }
  for (int i = steps - 1; i >= 0; --i) {
    const float s = static_cast<float>(i) / steps;
    outline.push_back({halfWidth * std::sqrt(std::max(0.0f, 1 - std::pow(s, 2.2f))), top + (bottom - top) * s});
  }
  return outline;
}

std::vector<Vec2> scaled(std::vector<Vec2> outline, float by) {
  for (Vec2& p : outline) p *= by;
  return outline;
}

// A band wound about a limb or a body: a flattened ring.
MeshData wrap(float radius, float width, Vec4 color, int segments = 14) {
  MeshData m;
  m.append(torus(radius, width / 2, color, segments, 4), at({0, 0, 0}, {1, 0.8f, 1}));
  return m;
}

}  // namespace

Humanoid humanoid(Builder& b, const HumanLook& look) {
  const float k = look.bulk;
  Humanoid h{};
  h.bulk = k;
  h.root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  h.body = b.joint(h.root, {0, 0.3f, 0}, JointRole::Body);
  b.add(h.body, bevelledBox({0.27f * k, 0.25f, 0.17f * k}, 0.065f, look.torso), at({0, 0.12f, 0}));
  b.add(h.body, bevelledBox({0.25f * k, 0.09f, 0.15f * k}, 0.04f, look.legs, 1));  // the hips
  h.head = b.joint(h.body, {0, Humanoid::kShoulders, 0}, JointRole::Head);
  if (look.head) b.add(h.head, ball({0, 0.085f, 0}, 0.095f, look.skin, 16, 10));
  const float shoulder = 0.135f * k + 0.038f * k;
  h.armL = b.joint(h.body, {shoulder, 0.2f, 0}, JointRole::ArmLeft, 0, 1);
  h.armR = b.joint(h.body, {-shoulder, 0.2f, 0}, JointRole::ArmRight, 0, -1);
  for (int arm : {h.armL, h.armR}) {
    b.add(arm, capsule({0, 0, 0}, {0, -0.165f, 0}, 0.042f * k, 0.037f * k, look.sleeves, 10));
    b.add(arm, ball(Humanoid::kHand, 0.043f * k, look.hands, 10, 6));
  }
  h.legL = b.joint(h.body, {0.065f * k, 0, 0}, JointRole::LegLeft, 0, 1);
  h.legR = b.joint(h.body, {-0.065f * k, 0, 0}, JointRole::LegRight, 0.5f, -1);
  for (int leg : {h.legL, h.legR}) {
    b.add(leg, capsule({0, -0.02f, 0}, {0, -0.235f, 0}, 0.05f * k, 0.044f * k, look.legs, 12));
    b.add(leg, bevelledBox({0.085f * k, 0.06f, 0.13f}, 0.025f, look.feet, 1), at({0, Humanoid::kSole + 0.03f, 0.025f}));
  }
  return h;
}

Builder knight() {
  Builder b;
  const Vec4 steel = hexColor(0xB8C4CC), bright = hexColor(0xD3DBE0), dark = hexColor(0x8E9AA3);
  const Vec4 darker = hexColor(0x6B7780), slit = hexColor(0x22282D), plume = hexColor(0xD7263D);
  const Vec4 gold = hexColor(0xF2C14E), leather = hexColor(0x6B4226), blue = hexColor(0x2E5FA8);
  const Humanoid h = humanoid(b, {steel, steel, steel, dark, dark, darker, 1, false});
  // A breastplate standing out of the chest, a belt with its buckle.
  b.add(h.body, bevelledBox({0.2f, 0.16f, 0.05f}, 0.022f, bright), at({0, 0.14f, 0.072f}));
  b.add(h.body, bevelledBox({0.285f, 0.035f, 0.185f}, 0.015f, leather, 1), at({0, 0.02f, 0}));
  b.add(h.body, box({0.045f, 0.032f, 0.014f}, gold), at({0, 0.02f, 0.094f}));
  // Round plates over the shoulders, and over the knees.
  for (int arm : {h.armL, h.armR}) {
    b.add(arm, ellipsoid({0.008f * b.jointAt(arm).side, 0.008f, 0}, {0.062f, 0.05f, 0.064f}, steel, 12, 6));
  }
  for (int leg : {h.legL, h.legR}) b.add(leg, ball({0, -0.12f, 0.03f}, 0.03f, steel, 8, 6));

  // A great helm: straight sides under a dome, a dark eye slit across its
  // front, a ridge down the middle and a red plume sweeping back.
  std::vector<Vec2> helm = {{0.088f, -0.005f}, {0.095f, 0.04f}, {0.097f, 0.1f}};
  for (int i = 1; i <= 6; ++i) {
    const float a = kHumanPi / 2 * static_cast<float>(i) / 6;
    helm.push_back({0.097f * std::cos(a), 0.1f + 0.085f * std::sin(a)});
  }
  b.add(h.head, lathe(helm, steel, 18));
  b.add(h.head, ellipsoid({0, 0.095f, 0.058f}, {0.072f, 0.014f, 0.047f}, slit, 14, 4));
  b.add(h.head, roundTube({{0, 0.005f, 0.09f}, {0, 0.1f, 0.098f}, {0, 0.15f, 0.078f}, {0, 0.178f, 0.04f}},
                          {0.009f, 0.01f, 0.01f, 0.008f}, bright, 8));
  MeshData crest = roundTube({{0, 0.17f, 0.01f}, {0, 0.215f, 0}, {0, 0.245f, -0.04f}, {0, 0.25f, -0.09f},
                              {0, 0.23f, -0.135f}, {0, 0.19f, -0.165f}},
                             {0.022f, 0.036f, 0.044f, 0.042f, 0.034f, 0.016f}, plume, 12);
  b.add(h.head, crest, at({0, 0, 0}, {0.6f, 1, 1}));
  b.add(h.head, ball({0, 0.182f, 0.004f}, 0.02f, gold, 8, 6));

  // The sword held upright at the right shoulder, its blade's flat to the
  // front: in its own axes the grip runs along y, the blade above it.
  MeshData sword;
  sword.append(ball({0, -0.045f, 0}, 0.017f, gold, 8, 6));
  sword.append(capsule({0, -0.035f, 0}, {0, 0.035f, 0}, 0.012f, 0.012f, leather, 8));
  sword.append(box({0.1f, 0.018f, 0.024f}, gold), at({0, 0.045f, 0}));
  sword.append(slab({{-0.017f, 0.05f}, {0.017f, 0.05f}, {0.017f, 0.31f}, {0, 0.35f}, {-0.017f, 0.31f}}, 0.009f,
                    hexColor(0xE8EEF2), 0.003f));
  b.add(h.armR, sword, at(Humanoid::kHand + Vec3(0, 0, 0.035f)) * rotZ(10) * rotX(14));

  // The shield on the left forearm, turned out to the side and the front:
  // a steel rim, a blue face and a gold cross.
  const std::vector<Vec2> outline = heaterOutline(0.1f, 0.12f, -0.15f);
  MeshData shield;
  shield.append(slab(outline, 0.018f, steel, 0.005f));
  shield.append(slab(scaled(outline, 0.88f), 0.018f, blue), at({0, -0.005f, 0.004f}));
  shield.append(box({0.024f, 0.2f, 0.01f}, gold), at({0, -0.01f, 0.014f}));
  shield.append(box({0.15f, 0.024f, 0.01f}, gold), at({0, 0.045f, 0.014f}));
  b.add(h.armL, shield, at({0.06f, -0.12f, 0.03f}) * rotY(55));
  b.f.name = "KnighChar";
  return b;
}

Builder barbarian() {
  Builder b;
  const Vec4 skin = hexColor(0xD2A679), fur = hexColor(0x8B5A2B), furLight = hexColor(0xA8743F);
  const Vec4 pants = hexColor(0x5A3A1E), boots = hexColor(0x4A2E17), hair = hexColor(0x3B2314);
  const Vec4 wood = hexColor(0x6B4226), blade = hexColor(0xA9B3BA), edge = hexColor(0xDCE2E6), gold = hexColor(0xE5B53A);
  const Humanoid h = humanoid(b, {skin, skin, skin, skin, pants, boots, 1.15f, true});
  const float k = h.bulk;
  // The fur vest: open down the chest, fur piled on the shoulders and
  // round its hem; a belt under it.
  b.add(h.body, bevelledBox({0.29f * k, 0.2f, 0.185f * k}, 0.06f, fur), at({0, 0.14f, 0}));
  b.add(h.body, box({0.07f, 0.19f, 0.03f}, skin), at({0, 0.14f, 0.094f * k}));
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.body, roundTube({{0.04f * s, 0.045f, 0.108f * k}, {0.045f * s, 0.15f, 0.11f * k}, {0.06f * s, 0.235f, 0.1f * k}},
                            {0.02f, 0.022f, 0.024f}, furLight, 8));
  }
  b.add(h.body, wrap(0.16f * k, 0.045f, furLight, 16), at({0, 0.05f, 0}, {1, 1, 0.66f}));
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.body, ellipsoid({0.1f * s * k, 0.235f, 0}, {0.08f, 0.05f, 0.095f * k}, furLight, 10, 6));
  }
  b.add(h.body, bevelledBox({0.3f * k, 0.04f, 0.195f * k}, 0.018f, hair, 1), at({0, 0.015f, 0}));
  b.add(h.body, ellipsoid({0, 0.015f, 0.11f * k}, {0.03f, 0.028f, 0.012f}, gold, 8, 4));
  // Leather bands on the wrists, fur round the boots.
  for (int arm : {h.armL, h.armR}) b.add(arm, wrap(0.04f * k, 0.035f, hair, 10), at({0, -0.15f, 0}));
  for (int leg : {h.legL, h.legR}) b.add(leg, wrap(0.05f * k, 0.05f, furLight, 10), at({0, -0.23f, 0}));

  // A fierce face: heavy brows, a big nose and a full beard; wild hair
  // spiking out over the top and the back of the head.
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.head, ball({0.035f * s, 0.1f, 0.085f}, 0.012f, hexColor(0x1E1E1E), 6, 4));
    b.add(h.head, box({0.045f, 0.014f, 0.02f}, hair), at({0.036f * s, 0.122f, 0.086f}) * rotZ(-14 * s));
  }
  b.add(h.head, ellipsoid({0, 0.08f, 0.095f}, {0.018f, 0.025f, 0.02f}, hexColor(0xC4956A), 8, 4));
  b.add(h.head, ellipsoid({0, 0.025f, 0.055f}, {0.08f, 0.065f, 0.06f}, hair, 12, 6));
  b.add(h.head, ellipsoid({0, 0.12f, -0.015f}, {0.1f, 0.085f, 0.095f}, hair, 12, 8));
  b.add(h.head, ellipsoid({0, 0.065f, -0.03f}, {0.097f, 0.085f, 0.08f}, hair, 12, 6));
  const struct {
    float up, round;  // degrees from straight up, and round from the front
  } spikes[] = {{10, 180}, {35, 120}, {35, 240}, {40, 60}, {40, 300}, {60, 180}, {65, 100}, {65, 260}, {30, 0},
                  {105, 180}, {100, 145}, {100, 215}, {95, 110}, {95, 250}};
  for (const auto& s : spikes) {
    const Mat4 turn = rotY(s.round) * rotX(s.up);
    b.add(h.head, spike(0.035f, 0.1f, hair, 8), at({0, 0.085f, 0}) * turn * at({0, 0.07f, 0}));
  }

  // The big axe in the right hand: a long handle rising past the head, a
  // wide blade that flares out to its curved edge.
  MeshData axe;
  axe.append(capsule({0, -0.14f, 0}, {0, 0.42f, 0}, 0.016f, 0.016f, wood, 10));
  for (float y : {-0.02f, 0.02f}) axe.append(wrap(0.017f, 0.018f, hair, 8), at({0, y, 0}));
  // The blade's outline, counter-clockwise: along the handle, out to the
  // curved edge and back.
  std::vector<Vec2> bit = {{0, 0.3f}};
  std::vector<Vec3> edgeLine;
  for (int i = 0; i <= 8; ++i) {
    const float t = static_cast<float>(i) / 4 - 1;
    const Vec2 p(0.11f + 0.035f * std::cos(t * kHumanPi / 2), 0.365f + 0.125f * t);
    bit.push_back(p);
    edgeLine.push_back({p.x - 0.002f, p.y, 0});
  }
  bit.push_back({0, 0.43f});
  // Made with its edge on +x and turned to the figure's outside.
  MeshData head;
  head.append(slab(bit, 0.016f, blade, 0.005f));
  head.append(box({0.05f, 0.15f, 0.026f}, blade), at({0.01f, 0.365f, 0}));
  head.append(roundTube(edgeLine, std::vector<float>(edgeLine.size(), 0.0065f), edge, 5));
  axe.append(head, rotY(180));
  axe.append(ball({0, 0.43f, 0}, 0.02f, blade, 8, 4));
  b.add(h.armR, axe, at(Humanoid::kHand + Vec3(0, 0, 0.03f)) * rotZ(4));
  b.f.name = "Barbarian";
  return b;
}

Builder scifiMan() {
  Builder b;
  const Vec4 suit = hexColor(0xE0E6EE), grey = hexColor(0x8A96A3), dark = hexColor(0x39424A);
  const Vec4 visor = hexColor(0x3FD0D4), light = hexColor(0xFFE85A);
  const Humanoid h = humanoid(b, {suit, suit, suit, grey, suit, grey, 1, false});
  // The suit's seams: a collar ring, a chest badge, a belt, cyan bands on
  // the arms, pads on the knees and chunky boots.
  b.add(h.body, wrap(0.07f, 0.03f, grey, 16), at({0, 0.245f, 0}));
  b.add(h.body, ellipsoid({0.05f, 0.17f, 0.08f}, {0.03f, 0.03f, 0.014f}, visor, 10, 4));
  b.add(h.body, bevelledBox({0.285f, 0.04f, 0.185f}, 0.016f, grey, 1), at({0, 0.02f, 0}));
  b.add(h.body, box({0.05f, 0.03f, 0.012f}, visor), at({0, 0.02f, 0.094f}));
  for (int arm : {h.armL, h.armR}) b.add(arm, wrap(0.041f, 0.022f, visor, 10), at({0, -0.07f, 0}));
  for (int leg : {h.legL, h.legR}) {
    b.add(leg, ellipsoid({0, -0.12f, 0.035f}, {0.04f, 0.035f, 0.025f}, grey, 8, 4));
    b.add(leg, bevelledBox({0.1f, 0.07f, 0.15f}, 0.028f, grey, 1), at({0, Humanoid::kSole + 0.035f, 0.025f}));
  }
  // A bubble helmet with a wide cyan visor, round pads over the ears and
  // an aerial.
  b.add(h.head, ball({0, 0.09f, 0}, 0.105f, suit, 18, 12));
  b.add(h.head, ellipsoid({0, 0.095f, 0.052f}, {0.085f, 0.058f, 0.06f}, visor, 16, 8));
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.head, lathe({{0.03f, 0}, {0.03f, 0.02f}, {0.022f, 0.03f}, {0, 0.032f}}, grey, 12),
          at({0.095f * s, 0.09f, 0}) * rotZ(-90 * s));
  }
  b.add(h.head, capsule({0.06f, 0.17f, -0.02f}, {0.08f, 0.25f, -0.03f}, 0.006f, 0.005f, grey, 6));
  b.add(h.head, ball({0.08f, 0.255f, -0.03f}, 0.014f, visor, 8, 4));
  // The backpack: a box with two tanks, and a lamp on a short mast.
  b.add(h.body, bevelledBox({0.2f, 0.22f, 0.08f}, 0.025f, grey), at({0, 0.13f, -0.12f}));
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.body, capsule({0.055f * s, 0.05f, -0.175f}, {0.055f * s, 0.21f, -0.175f}, 0.03f, 0.03f, suit, 10));
  }
  b.add(h.body, capsule({-0.06f, 0.23f, -0.12f}, {-0.06f, 0.3f, -0.12f}, 0.008f, 0.008f, dark, 6));
  b.add(h.body, ball({-0.06f, 0.31f, -0.12f}, 0.022f, light, 10, 6));
  b.f.name = "ScifiMan";
  return b;
}

Builder mummy() {
  Builder b;
  const Vec4 wrapColour = hexColor(0xE8DCC0), darkWrap = hexColor(0xB5A582);
  const Vec4 socket = hexColor(0x3A3226), glow = hexColor(0xFFE040);
  const Humanoid h = humanoid(b, {wrapColour, wrapColour, wrapColour, wrapColour, wrapColour, darkWrap, 1, true});
  // Wraps wound round and round, tilted this way and that; the darker
  // ones stand out of the pale.
  for (int i = 0; i < 4; ++i) {
    const float tilt = i % 2 ? 7.0f : -7.0f;
    b.add(h.body, wrap(0.15f, 0.032f, i % 2 ? darkWrap : wrapColour, 16),
          at({0, 0.03f + 0.06f * static_cast<float>(i), 0}) * rotZ(tilt) * at({0, 0, 0}, {1, 1, 0.68f}));
  }
  for (int arm : {h.armL, h.armR}) {
    b.add(arm, wrap(0.04f, 0.025f, darkWrap, 10), at({0, -0.05f, 0}) * rotX(10));
    b.add(arm, wrap(0.038f, 0.025f, wrapColour, 10), at({0, -0.12f, 0}) * rotX(-12));
  }
  for (int leg : {h.legL, h.legR}) {
    b.add(leg, wrap(0.05f, 0.028f, darkWrap, 12), at({0, -0.07f, 0}) * rotX(-9));
    b.add(leg, wrap(0.047f, 0.028f, wrapColour, 12), at({0, -0.16f, 0}) * rotX(9));
  }
  // A loose end hanging from the right arm.
  b.add(h.armR, capsule({0, -0.12f, 0.035f}, {0.005f, -0.2f, 0.09f}, 0.011f, 0.008f, darkWrap, 6));
  // Wraps over the head, a dark band across the eyes and two glowing eyes.
  b.add(h.head, wrap(0.094f, 0.03f, darkWrap, 16), at({0, 0.15f, 0}) * rotZ(10));
  b.add(h.head, wrap(0.096f, 0.03f, wrapColour, 16), at({0, 0.04f, 0}) * rotZ(-8));
  b.add(h.head, ellipsoid({0, 0.095f, 0.05f}, {0.075f, 0.022f, 0.05f}, socket, 14, 4));
  for (float s : {-1.0f, 1.0f}) b.add(h.head, ball({0.034f * s, 0.097f, 0.088f}, 0.017f, glow, 8, 6));
  // Arms held out in front, hardly swinging.
  for (int arm : {h.armL, h.armR}) {
    b.jointAt(arm).restPitch = -80;
    b.jointAt(arm).swingScale = 0.25f;
  }
  b.f.name = "Mummy";
  return b;
}

Builder minotaur() {
  Builder b;
  const Vec4 fur = hexColor(0x7B4B2A), dark = hexColor(0x5E3920), muzzle = hexColor(0x9A6A48);
  const Vec4 ivory = hexColor(0xF3E9D2), gold = hexColor(0xE5B53A), hoof = hexColor(0x2B2B2B);
  const Vec4 leather = hexColor(0x3B2314);
  const Humanoid h = humanoid(b, {fur, fur, fur, dark, dark, hoof, 1.25f, false});
  const float k = h.bulk;
  // A strap across the chest, a belt and a loincloth.
  b.add(h.body, bevelledBox({0.05f, 0.34f, 0.22f * k}, 0.02f, leather, 1), at({0, 0.125f, 0}) * rotZ(38));
  b.add(h.body, bevelledBox({0.33f * k, 0.045f, 0.2f * k}, 0.02f, leather, 1), at({0, 0.015f, 0}));
  b.add(h.body, slab({{-0.07f, 0}, {-0.055f, -0.15f}, {0.055f, -0.15f}, {0.07f, 0}}, 0.018f, dark, 0.006f),
        at({0, 0.01f, 0.1f * k}));
  b.add(h.body, ellipsoid({0, 0.17f, 0.06f}, {0.12f, 0.08f, 0.06f}, hexColor(0x8A5A38), 14, 6));
  // Cloven hooves in place of feet.
  for (int leg : {h.legL, h.legR}) {
    b.add(leg, lathe({{0.052f, 0}, {0.048f, 0.05f}, {0.048f, 0.05f}, {0.04f, 0.06f}}, hoof, 12),
          at({0, Humanoid::kSole, 0.01f}));
  }
  // The bull's head: a broad skull, a pale muzzle with a gold ring through
  // it, ears out to the sides and long horns curving up.
  b.add(h.head, ellipsoid({0, 0.1f, 0}, {0.1f, 0.095f, 0.095f}, fur, 16, 10));
  b.add(h.head, ellipsoid({0, 0.05f, 0.085f}, {0.075f, 0.055f, 0.06f}, muzzle, 14, 8));
  b.add(h.head, torus(0.028f, 0.006f, gold, 12, 5), at({0, 0.0f, 0.138f}) * rotX(90) * rotZ(90));
  for (float s : {-1.0f, 1.0f}) {
    b.add(h.head, ball({0.028f * s, 0.055f, 0.142f}, 0.011f, hexColor(0x2A1A10), 6, 4));
    b.add(h.head, ball({0.05f * s, 0.125f, 0.078f}, 0.014f, hexColor(0x111111), 6, 4));
    b.add(h.head, ellipsoid({0.11f * s, 0.115f, -0.01f}, {0.04f, 0.016f, 0.026f}, dark, 8, 4));
    b.add(h.head, roundTube({{0.06f * s, 0.15f, 0}, {0.13f * s, 0.17f, 0.01f}, {0.185f * s, 0.215f, 0.02f},
                             {0.2f * s, 0.28f, 0.035f}},
                            {0.032f, 0.025f, 0.016f, 0}, ivory, 9));
  }
  // A tail with a dark tuft.
  const int tail = b.joint(h.body, {0, 0.03f, -0.1f * k}, JointRole::Tail);
  b.add(tail, roundTube({{0, 0, 0}, {0, -0.05f, -0.05f}, {0, -0.14f, -0.07f}}, {0.012f, 0.01f, 0.009f}, fur, 6));
  b.add(tail, ellipsoid({0, -0.16f, -0.07f}, {0.02f, 0.035f, 0.02f}, leather, 8, 6));
  b.f.name = "Minotaur";
  return b;
}

}  // namespace models::figure
