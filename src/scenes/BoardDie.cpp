#include "scenes/BoardDie.h"

#include "board/MainGameObject.h"
#include "dice/DieApplyFource.h"
#include "dice/DieValue.h"
#include "dice/DisplayDieValue.h"
#include "models/DieModel.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/math/Random.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>
#include <string>
#include <vector>

using namespace s3d;

namespace scenes::board {
namespace {

struct Face {
  int value;
  Vec3 normal;  // in the die's own axes
};

// Unturned, the 5 faces up and the 2 down; a quarter turn about x brings up
// the 4 (local -z) and three quarters the 3 (+z); about z, a quarter turn
// brings up the 6 (+x) and three quarters the 1 (-x). Opposites add to 7.
constexpr Face kFaces[] = {
    {5, {0, 1, 0}}, {2, {0, -1, 0}}, {4, {0, 0, -1}}, {3, {0, 0, 1}}, {6, {1, 0, 0}}, {1, {-1, 0, 0}},
};

// A turn drawn uniformly from every possible turn (Shoemake's method).
Quat anyTurn() {
  constexpr float kTwoPi = 6.28318531f;
  const float u1 = Random::range(0.0f, 1.0f);
  const float a = Random::range(0.0f, kTwoPi);
  const float b = Random::range(0.0f, kTwoPi);
  const float s1 = std::sqrt(1.0f - u1);
  const float s2 = std::sqrt(u1);
  return glm::normalize(Quat(s2 * std::cos(b), s1 * std::sin(a), s1 * std::cos(a), s2 * std::sin(b)));
}

}  // namespace

DieSettings boardDie() { return {}; }

GameObject& buildDieValuePlane(const DieSettings& settings) {
  GameObject& plane = createObject("setDiceValuePlne");
  const Vec3 centre = boardCentre();
  // Above a resting die, below the top of a bounce.
  plane.transform().setPosition({centre.x, settings.size * 1.5f + 0.1f, centre.z});
  auto& trigger = plane.addComponent<BoxCollider>(Vec3(kBoardMaxX - kBoardMinX, 0.2f, kBoardMaxZ - kBoardMinZ));
  trigger.setIsTrigger(true);
  return plane;
}

GameObject& buildDie(const DieSettings& settings, GameObject* controller, GameObject* plane) {
  GameObject& die = createObject("die");
  die.transform().setPosition(dieHome());
  // The spin of a throw is about one of two fixed world axes. Unturned, the
  // die's own axes line up with them, so the first throw of a game turns it
  // about a known axis from a known attitude and lands it on a few faces
  // far more often than on the rest (the 2 hardly ever). Every later throw
  // starts from wherever the last one left the die, turned any way; the
  // die starts a game turned any way too, and falls onto the board from there.
  die.transform().setRotation(anyTurn());
  std::vector<models::DieFace> faces;
  for (const Face& f : kFaces) faces.push_back({f.value, f.normal});
  die.addComponent<MeshRenderer>(models::dieModel(settings.size, faces), Color::white());

  auto& body = die.addComponent<Rigidbody>();
  body.setMass(settings.mass);
  body.setDrag(settings.drag);
  body.setAngularDrag(settings.angularDrag);
  auto& shape = die.addComponent<BoxCollider>(Vec3(settings.size));
  shape.setBounciness(settings.bounciness);
  shape.setFriction(settings.friction);
  die.addComponent<AudioSource>();
  die.addComponent<NetworkView>(DieApplyFource::kViewId);

  // Thin markers just inside each face: the upward ray from the centre
  // reaches the top one first, and only the markers' layer is looked at.
  const int faceLayer = Layers::nameToLayer("DieValue");
  const float half = settings.size / 2;
  const float inset = settings.size * 0.05f;
  for (const Face& f : kFaces) {
    GameObject& marker = createObject("dieFace" + std::to_string(f.value), &die.transform());
    marker.setLayer(faceLayer);
    marker.transform().setLocalPosition(f.normal * (half - inset));
    const Vec3 across = Vec3(1) - glm::abs(f.normal);
    auto& collider = marker.addComponent<BoxCollider>(across * (settings.size * 0.8f) + glm::abs(f.normal) * inset);
    collider.setIsTrigger(true);
    marker.addComponent<DieValue>(f.value);
  }

  auto& thrower = die.addComponent<DieApplyFource>();
  thrower.torqueAmount = settings.torqueAmount;
  thrower.forceMode = settings.forceMode;
  thrower.turnInFlight = settings.turnInFlight;
  thrower.throwSound = {"dieThrow", 0.35f, {SoundRecipe::Kind::Noise, 1200, 1200, 0.6f}};
  if (plane) thrower.setDiceValuePanel = *plane;

  auto& reading = die.addComponent<DisplayDieValue>();
  reading.dieValueColliderLayer = LayerMask::ofLayer(faceLayer);
  if (controller) {
    reading.mainGameObj = *controller;
    if (auto* turns = controller->getComponent<MainGameObject>()) thrower.turns = turns->turnCycle();
  }
  reading.diceSound = {"dieLand", 0.15f, {SoundRecipe::Kind::Knock, 320, 320, 0.7f}};
  return die;
}

}  // namespace scenes::board
