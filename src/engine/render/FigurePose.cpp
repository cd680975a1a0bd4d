/*
 * Computes one matrix per joint for a figure at a moment of a motion, by formula and without
 * stored keyframes. Each joint starts from its offset, gets rotations chosen by its role and the
 * current motion, and is then multiplied onto its parent's finished matrix. Walking motions are
 * driven by the shared cycle angle `c`, the timed ones by pose.time, and idle movement such as
 * breathing by pose.phase. restingHeight reuses the same posing to measure a figure.
 */
#include "platform/render/Figure.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace s3d {
namespace {

constexpr float kPi = 3.14159265358979f;

Mat4 at(Vec3 p) { return glm::translate(Mat4(1), p); }
Mat4 rotX(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(1, 0, 0)); }
Mat4 rotY(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 1, 0)); }
Mat4 rotZ(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 0, 1)); }

}  // namespace

std::vector<Mat4> poseFigure(const Figure& figure, const Pose& pose) {
  const float t = pose.time;
  const float cycleRate = pose.motion == Motion::Run ? 2.6f : pose.motion == Motion::CrippledWalk ? 1.0f : 1.6f;
  // The cycle angle in radians: at speed 1 a Walk makes 1.6 full cycles per unit of time. The
  // floor of 0.3 keeps the limbs moving when the speed is zero.
  const float c = t * std::max(pose.speed, 0.3f) * cycleRate * 2 * kPi;
  const bool walking = pose.motion == Motion::Walk || pose.motion == Motion::Run || pose.motion == Motion::CrippledWalk;
  const float swing = pose.motion == Motion::Run ? 50.0f : 32.0f;

  std::vector<Mat4> out(figure.joints.size(), Mat4(1));
  for (std::size_t i = 0; i < figure.joints.size(); ++i) {
    const Joint& j = figure.joints[i];
    Mat4 local = at(j.offset);
    // A joint's phase is a fraction of a cycle, so two legs with phases 0 and 0.5 swing in
    // opposite directions.
    const float step = std::sin(c + j.phase * 2 * kPi);
    switch (j.role) {
      case JointRole::Root: {
        float lift = 0.008f * std::sin(pose.phase * 2.4f);  // breathing
        float turn = 0, tilt = 0;
        // The absolute value gives two rises per cycle, one for each step of a two-legged walk.
        if (walking) lift = 0.025f * std::abs(std::sin(c));
        if (pose.motion == Motion::CrippledWalk) tilt = 9 * std::sin(c);
        if (pose.motion == Motion::Dance) {
          turn = t * 200;
          lift = 0.04f * std::abs(std::sin(t * 7));
        }
        // Half a sine wave over 0.8: the lift peaks at 0.35 when t is 0.4 and is back at 0 when t
        // is 0.8. The limbs use the same window, so they must change together.
        if (pose.motion == Motion::Jump) lift = t < 0.8f ? 0.35f * std::sin(kPi * t / 0.8f) : 0;
        // The hover bounce is added to the lift and turn already chosen, so the pointerOver flag
        // works on top of another motion.
        if (pose.motion == Motion::PointerOver || pose.pointerOver) {
          lift += 0.05f * std::abs(std::sin(pose.phase * 6));
          turn += 18 * std::sin(pose.phase * 6);
        }
        local = at(j.offset + Vec3(0, lift, 0)) * rotY(turn) * rotZ(tilt);
        break;
      }
      case JointRole::Body:
        if (pose.motion == Motion::Run) local = local * rotX(12);
        if (pose.motion == Motion::Closing && t < 0.7f) local = local * rotX(28 * std::sin(kPi * t / 0.7f));
        if (pose.motion == Motion::Dance) local = local * rotZ(12 * std::sin(t * 7));
        break;
      case JointRole::Head:
        if (pose.motion == Motion::HeadShake) local = local * rotY(32 * std::sin(t * 12));
        // Close lowers the head to 40 degrees by 0.4 and holds it there; Open starts at 40 and
        // reaches 0 at 0.5.
        if (pose.motion == Motion::Close) local = local * rotX(40 * std::min(1.0f, t / 0.4f));
        if (pose.motion == Motion::Open) local = local * rotX(40 * std::max(0.0f, 1 - t / 0.5f));
        if (pose.motion == Motion::Idle) local = local * rotX(4 * std::sin(pose.phase * 1.3f));
        break;
      case JointRole::ArmLeft:
      case JointRole::ArmRight: {
        float x = j.restPitch;
        float z = 0;
        // The sign differs between the arms, so arms sharing a phase still swing against each
        // other. In a Walk with swingScale 1 the swing reaches 32 * 0.8 = 25.6 degrees either side
        // of restPitch.
        if (walking) x += (j.role == JointRole::ArmLeft ? 1.0f : -1.0f) * -step * swing * 0.8f * j.swingScale;
        if (pose.motion == Motion::Dance) {
          x = -150;
          z = j.side * 25 * std::sin(t * 7 + j.side);
        }
        // Dance and Jump replace the rest pitch and the swing, while Closing below subtracts from
        // whatever pitch is set.
        if (pose.motion == Motion::Jump && t < 0.8f) x = -120 * std::sin(kPi * t / 0.8f);
        if (pose.motion == Motion::Closing && t < 0.7f) x -= 40 * std::sin(kPi * t / 0.7f);
        local = local * rotX(x) * rotZ(z + j.side * 6);
        break;
      }
      case JointRole::LegLeft:
      case JointRole::LegRight: {
        float x = 0;
        if (walking) {
          // The right leg of a CrippledWalk swings a quarter as far, 8 degrees where the left
          // reaches 32.
          const float amount = pose.motion == Motion::CrippledWalk && j.role == JointRole::LegRight ? 0.25f : 1.0f;
          x = std::sin(c + j.phase * 2 * kPi) * swing * amount;
        }
        if (pose.motion == Motion::Jump && t < 0.8f) x = -35 * std::sin(kPi * t / 0.8f);
        if (pose.motion == Motion::Dance) x = 20 * std::sin(t * 7 + j.side * 1.5f);
        local = local * rotX(x);
        break;
      }
      case JointRole::FrontLeg:
      case JointRole::BackLeg: {
        float x = walking ? step * swing * 0.8f : 0;
        if (pose.motion == Motion::Jump && t < 0.8f) x = (j.role == JointRole::FrontLeg ? -40.0f : 30.0f) * std::sin(kPi * t / 0.8f);
        local = local * rotX(x);
        break;
      }
      case JointRole::Wing: {
        float flap = 10 * std::sin(pose.phase * 2);
        if (walking || pose.motion == Motion::Jump || pose.motion == Motion::Dance) flap = 45 * std::sin(c * 2 + t * 8);
        local = local * rotZ(j.side * flap);
        break;
      }
      case JointRole::SpiderLeg: {
        // The leg is raised only in the half cycle where the sine is positive. Over that half the
        // cosine sweep runs from 16 to -16 degrees, and it returns with the leg down, which reads
        // as a stride.
        const float lift = walking ? std::max(0.0f, step) * 18 : 0;
        const float sweep = walking ? std::cos(c + j.phase * 2 * kPi) * 16 : 2 * std::sin(pose.phase * 2 + j.phase * 6);
        local = local * rotY(sweep) * rotZ(j.side * lift);
        break;
      }
      case JointRole::Tail:
        local = local * rotY(walking ? 20 * std::sin(c) : 8 * std::sin(pose.phase * 1.7f));
        break;
    }
    // A parent must come before its children in figure.joints: a parent further on would still
    // hold the identity matrix here.
    out[i] = j.parent >= 0 ? out[static_cast<std::size_t>(j.parent)] * local : local;
  }
  return out;
}

// Highest vertex of the figure in the default pose, never below 0. Part i is moved by joint i, so
// parts beyond the last joint are ignored.
float restingHeight(const Figure& figure) {
  const std::vector<Mat4> joints = poseFigure(figure, {});
  float height = 0;
  for (std::size_t i = 0; i < figure.parts.size() && i < joints.size(); ++i) {
    for (const Vertex& v : figure.parts[i].data().vertices) height = std::max(height, (joints[i] * Vec4(v.position, 1)).y);
  }
  return height;
}

}  // namespace s3d
