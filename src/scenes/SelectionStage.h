// How the character selections show their models: the light, the floor
// they stand on, and how each model is turned towards the camera.
#pragma once

#include "board/GameConfi.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"
#include "models/StageFloor.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace scenes {

// The board's sun stands behind the models as the selection cameras see
// them, so their fronts would show only the shade; here a sun rides on the
// camera, high up on its left and a little in front, and turns with it from
// one station to the next.
// Towards the selection's sun, in the camera's own axes (x right, y up,
// z the way it looks).
inline constexpr s3d::Vec3 kSelectionToSun{-0.45f, 0.75f, -1.0f};

inline s3d::GameObject& addSelectionLight(s3d::GameObject& camera) {
  s3d::GameObject& sun = s3d::createObject("Selection Light", &camera.transform());
  sun.transform().setLocalPosition({0, 0, 0});
  // Shining along its forward: from the sun towards what the camera sees.
  const s3d::Vec3 shine = camera.transform().transformDirection(-kSelectionToSun);
  sun.transform().lookAt(camera.transform().position() + shine);
  sun.addComponent<s3d::Light>();
  return sun;
}

// The sun's shadows gathered where the camera looks: the sun, riding on the
// camera, stands `ahead` of it (in the camera's axes) and shades what lies
// within `reach` of there.
inline void focusSelectionShadows(s3d::GameObject& sun, s3d::Vec3 ahead, float reach) {
  sun.transform().setLocalPosition(ahead);
  if (auto* light = sun.getComponent<s3d::Light>()) light->shadowReach = reach;
}

// A wooden floor round `centre` that the models stand on and that takes
// their shadows, out to where it meets the sky.
inline s3d::GameObject& addSelectionFloor(s3d::Vec3 centre, float radius) {
  s3d::GameObject& floor = s3d::createObject("selectionFloor");
  floor.transform().setPosition(centre);
  floor.addComponent<s3d::MeshRenderer>(models::stageFloorModel(radius)).setCastShadows(false);
  return floor;
}

inline constexpr float kHorseShowTurn = -40;

// How tall each figure stands at its board size, head, plume and ears
// included (the window's models; a test holds the two together), in the
// order of the characters' values.
inline constexpr float kFigureHeights[GameConfi::kCharacterCount] = {0.83f, 0.80f, 0.50f, 0.32f,
                                                                     0.82f, 0.81f, 0.72f, 0.63f};
inline float figureHeight(GameConfi::GameChars character) {
  const auto index = static_cast<int>(character);
  return index >= 0 && index < GameConfi::kCharacterCount ? kFigureHeights[index] : 0.8f;
}

// Degrees a model is turned from facing the camera square on. The horse is
// long and narrow: from straight ahead it shows only its chest and a
// column of neck, so it stands three-quarters on, head to the camera's
// right and its flank turned to the sun.
inline float showTurn(GameConfi::GameChars character) {
  return character == GameConfi::GameChars::Horse ? kHorseShowTurn : 0.0f;
}

}  // namespace scenes
