#include "screens/WinCelebration.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shapes.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

using namespace s3d;

namespace {
namespace confetti {

constexpr float kGoldenAngle = 2.3999632f;
constexpr float kGravity = 6.0f;
// Paper stops falling faster soon: below this the pieces drift down.
constexpr float kFallSpeed = 1.4f;

// The board's bright colours: the snakes', the gold of the last box and
// the mint of the boxes.
constexpr std::uint32_t kColours[] = {0xD7263D, 0x2E86AB, 0xF49D37, 0x8E44AD, 0x3BB273, 0xF2C14E, 0x1B998B, 0x7FC8A9};

float fraction(float x) { return x - std::floor(x); }

}  // namespace confetti
}  // namespace

WinCelebration::WinCelebration(GameObject& owner) : Script(owner) {}

void WinCelebration::build(const Mesh& piece) {
  for (int i = 0; i < kPieces; ++i) {
    GameObject& object = createObject("confetti" + std::to_string(i), &transform());
    const Vec4 c = hexColor(confetti::kColours[i % std::size(confetti::kColours)]);
    auto& renderer = object.addComponent<MeshRenderer>(piece, Color{c.x, c.y, c.z, 1});
    renderer.setCastShadows(false);
    renderer.setGlow(0.5f);
    object.setActive(false);
    pieces_.push_back(&object);
  }
}

void WinCelebration::play() {
  elapsed_ = 0;
  playing_ = true;
  for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
    pieces_[i]->setActive(true);
    place(i, 0);
  }
}

void WinCelebration::place(int i, float t) {
  // Each piece leaves the middle along its own heading (the golden angle
  // spreads them evenly), rises, and falls no faster than paper does.
  const float heading = i * confetti::kGoldenAngle;
  const float spread = 4.0f + 4.0f * confetti::fraction(i * 0.618034f);
  const float rise = 4.0f + 2.5f * confetti::fraction(i * 0.381966f + 0.3f);
  const float peak = rise / confetti::kGravity;
  const float height = t < peak ? rise * t - 0.5f * confetti::kGravity * t * t
                                : rise * peak * 0.5f - confetti::kFallSpeed * (t - peak);
  const float out = spread * (1 - std::exp(-2.0f * t));
  const float sway = 0.25f * std::sin(5.0f * t + i);
  const Vec3 position(std::cos(heading) * out + sway, 0.6f + height, std::sin(heading) * out);
  const Vec3 axis = glm::normalize(Vec3(std::cos(i * 1.7f), 0.6f, std::sin(i * 1.3f)));
  const float spin = (6.0f + 4.0f * confetti::fraction(i * 0.2718f)) * t + i;
  auto& tf = pieces_[i]->transform();
  tf.setLocalPosition(position);
  tf.setLocalRotation(glm::angleAxis(spin, axis));
}

void WinCelebration::hide() {
  playing_ = false;
  for (GameObject* piece : pieces_) piece->setActive(false);
}

void WinCelebration::update() {
  if (!playing_) return;
  elapsed_ += Time::unscaledDeltaTime();
  if (elapsed_ >= kSeconds) {
    hide();
    return;
  }
  for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) place(i, elapsed_);
}
