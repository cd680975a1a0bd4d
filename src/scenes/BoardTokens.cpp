#include "scenes/BoardTokens.h"

#include "board/BoardModel.h"
#include "board/PlayerMovement.h"
#include "models/BoardArt.h"
#include "models/Characters.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/math/Euler.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Pulse.h"
#include "screens/PlayersPanel.h"

#include <algorithm>
#include <memory>

using namespace s3d;

namespace scenes::board {
namespace {

constexpr float kTokenRadius = 0.22f;
constexpr float kTokenHeight = 0.8f;
// Of a box, as a figure reads from the overview.
constexpr float kTokenFigureHeight = 0.6f;

const Color kTokenColours[GameConfi::kCharacterCount] = {
    {0.75f, 0.75f, 0.8f, 1}, {0.7f, 0.35f, 0.2f, 1}, {0.25f, 0.55f, 0.9f, 1}, {0.2f, 0.2f, 0.2f, 1},
    {0.55f, 0.3f, 0.15f, 1}, {0.3f, 0.8f, 0.8f, 1},  {0.85f, 0.8f, 0.6f, 1},  {0.5f, 0.35f, 0.25f, 1},
};

std::shared_ptr<const AnimatorController> tokenAnimator() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = kClosingState;
    c->states = {
        {kClosingState, {"tokenIdle", 1.0f, true}},
        {kMovingState, {"tokenWalk", 0.8f, true}},
    };
    return std::shared_ptr<const AnimatorController>(c);
  }();
  return controller;
}

// The effect shown while a snake bites: a burst where the token sinks.
void snakeBiteEffect(GameObject& effect) {
  effect.setName("snakeBiteEffect");
  auto& burst = effect.addComponent<MeshRenderer>(models::biteBurstModel(), Color{0.6f, 0.9f, 0.2f, 1});
  burst.setCastShadows(false);
  burst.setGlow(0.6f);
  effect.addComponent<Pulse>();
}

}  // namespace

GameObject& buildToken(GameConfi::GameChars character, Transform* parent) {
  const std::string name = gameCharName(character);
  GameObject& token = createObject(name, parent);
  token.transform().setPosition(boardModel::positionOf(0));
  token.transform().setRotation(quatFromEuler({0, 90, 0}));
  // What is drawn hangs under the token, so that it can stand aside on a
  // shared box without moving the token the game reads its box from: the
  // figure, scaled to the height a token stands on the board, and under
  // its feet the base its player's colour tints (the players' panel sets it).
  GameObject& model = createObject(kTokenModelObject, &token.transform());
  const auto figure = models::figureOf(name);
  // Low, wide figures (the spider) keep their own size rather than grow
  // across the box.
  const float scale = figure && figure->height > 0 ? std::min(1.0f, kTokenFigureHeight / figure->height) : 1.0f;
  model.transform().setLocalScale(Vec3(scale));
  model.addComponent<MeshRenderer>(figure, kTokenColours[static_cast<int>(character)]);
  GameObject& base = createObject(kTokenBaseObject, &model.transform());
  base.transform().setLocalScale(Vec3(1 / scale));
  base.transform().setLocalPosition({0, 0.005f, 0});
  auto& baseRenderer = base.addComponent<MeshRenderer>(models::tokenBaseModel(), Color::white());
  baseRenderer.setCastShadows(false);
  baseRenderer.setGlow(0.45f);

  auto& body = token.addComponent<Rigidbody>();
  body.setIsKinematic(true);
  body.setUseGravity(false);
  token.addComponent<CapsuleCollider>(kTokenRadius, kTokenHeight, CapsuleCollider::Y, Vec3(0, kTokenHeight / 2, 0));
  // The walk cycle keeps up with the token's speed (boxes a second).
  token.addComponent<Animator>(tokenAnimator()).setWalkSpeed(static_cast<float>(std::max(1, GameConfi::charMoveSpeed)));
  token.addComponent<AudioSource>();

  auto& movement = token.addComponent<PlayerMovement>();
  movement.myCharname = character;
  movement.movingAnimation = kMovingState;
  movement.closingAnimation = kClosingState;
  movement.walkSound = {"tokenWalk", 1.0f, {SoundRecipe::Kind::Knock, 180, 180, 0.5f}};
  movement.SnakeBiteSound = {"snakeBite", 0.8f, {SoundRecipe::Kind::Sweep, 900, 200, 0.8f}};
  movement.dieScratchSound = {"dieScratch", 0.25f, {SoundRecipe::Kind::Noise, 2000, 2000, 0.4f}};
  movement.closingSound = {"tokenSettle", 0.4f, {SoundRecipe::Kind::Chime, 660, 660, 0.5f}};
  movement.snakeByte_Eff = snakeBiteEffect;
  return token;
}

GameObject& buildTokens() {
  GameObject& parent = createObject("gameChars");
  for (int i = 0; i < GameConfi::kCharacterCount; ++i) {
    buildToken(static_cast<GameConfi::GameChars>(i), &parent.transform());
  }
  return parent;
}

}  // namespace scenes::board
