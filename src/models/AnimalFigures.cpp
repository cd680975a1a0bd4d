// The characters that do not stand like people: the round bird with its
// flapping wings, the spider on eight bent legs, and the horse on four.
#include "models/FigureBuilder.h"

#include <cmath>

using namespace s3d;

namespace models::figure {

Builder bird() {
  Builder b;
  const Vec4 yellow = hexColor(0xFFD23F), belly = hexColor(0xFFF0B8), wingColour = hexColor(0xF5C518);
  const Vec4 orange = hexColor(0xF28C28), ink = hexColor(0x111111);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.12f, 0}, JointRole::Body);
  b.add(body, ball({0, 0.14f, 0}, 0.17f, yellow, 22, 14));
  b.add(body, ellipsoid({0, 0.1f, 0.055f}, {0.13f, 0.12f, 0.125f}, belly, 16, 10));
  // Big eyes with a shine, a two-part beak, a crest and tail feathers.
  for (float s : {-1.0f, 1.0f}) {
    b.add(body, ball({0.062f * s, 0.215f, 0.128f}, 0.036f, Vec4(1), 10, 8));
    b.add(body, ball({0.068f * s, 0.22f, 0.155f}, 0.019f, ink, 8, 6));
    b.add(body, ball({0.062f * s, 0.232f, 0.168f}, 0.006f, Vec4(1), 6, 4));
  }
  b.add(body, spike(0.042f, 0.085f, orange, 12), at({0, 0.175f, 0.15f}) * rotX(90) * at({0, 0, 0}, {1, 1, 0.7f}));
  b.add(body, spike(0.03f, 0.055f, hexColor(0xE07A1F), 10), at({0, 0.148f, 0.145f}) * rotX(100) * at({0, 0, 0}, {1, 1, 0.6f}));
  for (int i = -1; i <= 1; ++i) {
    const float f = static_cast<float>(i);
    b.add(body, ellipsoid({0, 0.045f, 0}, {0.016f, 0.05f, 0.028f}, orange, 8, 4),
          at({0.012f * f, 0.29f, 0.02f - 0.025f * std::abs(f)}) * rotZ(-22 * f) * rotX(-10));
    b.add(body, ellipsoid({0, 0, -0.05f}, {0.03f, 0.012f, 0.06f}, wingColour, 8, 4),
          at({0.025f * f, 0.1f, -0.14f}) * rotY(-18 * f) * rotX(-28));
  }
  // Small wings on their joints, so that they flap.
  for (float s : {-1.0f, 1.0f}) {
    const int wing = b.joint(body, {0.16f * s, 0.15f, 0}, JointRole::Wing, 0, s);
    b.add(wing, ellipsoid({0.04f * s, -0.01f, -0.01f}, {0.05f, 0.028f, 0.085f}, wingColour, 12, 6),
          rotZ(-25 * s));
    const int leg = b.joint(root, {0.06f * s, 0.12f, 0}, s > 0 ? JointRole::LegLeft : JointRole::LegRight,
                            s > 0 ? 0.0f : 0.5f, s);
    b.add(leg, capsule({0, 0, 0}, {0, -0.1f, 0}, 0.015f, 0.013f, orange, 8));
    // Three toes forward and one back, their soles on the ground.
    for (float toe : {-1.0f, 0.0f, 1.0f}) {
      b.add(leg, capsule({0, -0.106f, 0}, {0.028f * toe, -0.106f, 0.055f - 0.008f * std::abs(toe)}, 0.013f, 0.01f,
                         orange, 6));
    }
    b.add(leg, capsule({0, -0.106f, 0}, {0, -0.106f, -0.035f}, 0.012f, 0.009f, orange, 6));
  }
  b.f.name = "Bird";
  return b;
}

Builder spider() {
  Builder b;
  const Vec4 black = hexColor(0x2B2B2B), sheen = hexColor(0x3C3C3C), red = hexColor(0xD7263D);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.16f, 0}, JointRole::Body);
  b.add(body, ellipsoid({0, 0.03f, -0.08f}, {0.14f, 0.12f, 0.16f}, black, 20, 12));
  b.add(body, ellipsoid({0, 0, 0.085f}, {0.085f, 0.07f, 0.09f}, sheen, 14, 8));
  // The red mark on its back: two lobes meeting at a waist.
  for (float dz : {-0.035f, 0.035f}) {
    b.add(body, ellipsoid({0, 0.139f, -0.08f + dz}, {0.038f, 0.02f, 0.03f}, red, 10, 4));
  }
  // Eyes: a big pair and a small pair above them; two fangs.
  for (float s : {-1.0f, 1.0f}) {
    b.add(body, ball({0.03f * s, 0.03f, 0.165f}, 0.021f, red, 8, 6));
    b.add(body, ball({0.035f * s, 0.03f, 0.182f}, 0.006f, Vec4(1), 6, 4));
    b.add(body, ball({0.022f * s, 0.058f, 0.15f}, 0.011f, red, 6, 4));
    b.add(body, spike(0.012f, 0.04f, black, 6), at({0.018f * s, -0.035f, 0.16f}) * rotX(165));
  }
  // Eight legs in pairs from front to back, each up to its knee and down
  // to its foot, stepping in turn.
  for (int i = 0; i < 8; ++i) {
    const float s = i < 4 ? 1.0f : -1.0f;
    const int k = i % 4;
    const float angle = -50 + static_cast<float>(k) * 33.0f;  // fanned from front to back
    const float phase = (k % 2 == 0) == (s > 0) ? 0.0f : 0.5f;
    const int leg = b.joint(body, {0.07f * s, 0, 0.05f - static_cast<float>(k) * 0.04f}, JointRole::SpiderLeg, phase, s);
    const Vec3 dir(std::cos(glm::radians(angle)) * s, 0, -std::sin(glm::radians(angle)));
    const Vec3 knee = dir * 0.17f + Vec3(0, 0.09f, 0);
    const Vec3 foot = dir * 0.27f + Vec3(0, -0.147f, 0);
    b.add(leg, roundTube({{0, 0, 0}, dir * 0.09f + Vec3(0, 0.07f, 0), knee, dir * 0.225f + Vec3(0, 0.02f, 0), foot},
                         {0.019f, 0.017f, 0.016f, 0.012f, 0.009f}, black, 8));
  }
  b.f.name = "Spider";
  return b;
}

Builder horse() {
  Builder b;
  const Vec4 chestnut = hexColor(0xA0522D), muzzle = hexColor(0x7A3E22), mane = hexColor(0x3B2314);
  const Vec4 hoof = hexColor(0x2B2B2B), blaze = hexColor(0xF5EEE6);
  const int root = b.joint(-1, {0, 0, 0}, JointRole::Root);
  const int body = b.joint(root, {0, 0.3f, 0}, JointRole::Body);
  MeshData barrel = capsule({0, 0.01f, -0.13f}, {0, 0.03f, 0.12f}, 0.1f, 0.095f, chestnut, 20);
  b.add(body, barrel, at({0, 0, 0}, {0.88f, 1, 1}));
  // The neck rises from the chest to the head, which hangs forward and
  // down; a white blaze runs down its face.
  const int head = b.joint(body, {0, 0.08f, 0.2f}, JointRole::Head);
  b.add(head, capsule({0, -0.06f, -0.06f}, {0, 0.12f, 0.04f}, 0.07f, 0.05f, chestnut, 16));
  b.add(head, capsule({0, 0.16f, 0.05f}, {0, 0.11f, 0.19f}, 0.052f, 0.04f, chestnut, 16));
  b.add(head, ellipsoid({0, 0.1f, 0.2f}, {0.04f, 0.036f, 0.036f}, muzzle, 12, 8));
  b.add(head, capsule({0, 0.205f, 0.08f}, {0, 0.153f, 0.18f}, 0.012f, 0.01f, blaze, 8));
  for (float s : {-1.0f, 1.0f}) {
    b.add(head, ball({0.045f * s, 0.175f, 0.1f}, 0.012f, hexColor(0x111111), 8, 6));
    b.add(head, ball({0.018f * s, 0.095f, 0.232f}, 0.008f, hexColor(0x1A0F08), 6, 4));
    b.add(head, spike(0.016f, 0.05f, chestnut, 10), at({0.028f * s, 0.2f, 0.05f}) * rotZ(-14 * s));
  }
  // The mane along the top of the neck, a forelock between the ears.
  MeshData crest = roundTube({{0, 0.215f, 0.04f}, {0, 0.17f, -0.005f}, {0, 0.08f, -0.06f}, {0, -0.01f, -0.1f}},
                             {0.022f, 0.03f, 0.03f, 0.02f}, mane, 10);
  b.add(head, crest, at({0, 0, 0}, {0.55f, 1, 1}));
  b.add(head, ellipsoid({0, 0.205f, 0.075f}, {0.016f, 0.014f, 0.03f}, mane, 8, 6));
  // The tail falls from the rump and swishes.
  const int tail = b.joint(body, {0, 0.06f, -0.21f}, JointRole::Tail);
  MeshData sweep = roundTube({{0, 0, 0.03f}, {0, 0.015f, -0.04f}, {0, -0.06f, -0.085f}, {0, -0.17f, -0.095f}},
                             {0.02f, 0.032f, 0.034f, 0.018f}, mane, 10);
  b.add(tail, sweep, at({0, 0, 0}, {0.7f, 1, 1}));
  const Vec3 hips[4] = {{0.055f, -0.06f, 0.14f}, {-0.055f, -0.06f, 0.14f}, {0.055f, -0.06f, -0.14f}, {-0.055f, -0.06f, -0.14f}};
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const float phase = (i == 0 || i == 3) ? 0.0f : 0.5f;
    const int leg = b.joint(body, hips[i], front ? JointRole::FrontLeg : JointRole::BackLeg, phase, i % 2 ? -1.0f : 1.0f);
    b.add(leg, capsule({0, 0.02f, 0}, {0, -0.2f, 0}, 0.036f, 0.022f, chestnut, 12));
    b.add(leg, lathe({{0.03f, 0}, {0.026f, 0.04f}, {0.026f, 0.04f}, {0.018f, 0.045f}}, hoof, 12), at({0, -0.24f, 0}));
  }
  b.f.name = "Horse";
  return b;
}

}  // namespace models::figure
