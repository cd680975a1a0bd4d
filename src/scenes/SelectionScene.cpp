#include "scenes/SelectionScene.h"

#include "models/Characters.h"
#include "models/StageFloor.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/math/Euler.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "scenes/SelectionStage.h"
#include "screens/Camera_Rotate.h"
#include "screens/CharSelection.h"
#include "screens/Event_Master.h"
#include "screens/Rotate_Me.h"
#include "screens/SelectionInView.h"

#include <memory>
#include <string>

using namespace s3d;

namespace scenes {
namespace selection {
namespace {

std::shared_ptr<const AnimatorController> modelAnimator() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = kIdleState;
    c->states = {
        {kIdleState, {"selectionIdle", 2.0f, true}},
        {kMovingState, {"selectionMoving", 0.8f, true}},
    };
    return std::shared_ptr<const AnimatorController>(c);
  }();
  return controller;
}

const Color kModelColours[GameConfi::kCharacterCount] = {
    {0.722f, 0.769f, 0.8f, 1}, {0.545f, 0.353f, 0.169f, 1}, {1.0f, 0.824f, 0.247f, 1}, {0.169f, 0.169f, 0.169f, 1},
    {0.482f, 0.294f, 0.165f, 1}, {0.878f, 0.902f, 0.933f, 1}, {0.91f, 0.863f, 0.753f, 1}, {0.627f, 0.322f, 0.176f, 1},
};

// Where the station the camera faces after `turns` quarter turns stands.
Vec3 stationPosition(int turns) {
  const Quat turn = quatFromEuler({0, 90.0f * static_cast<float>(turns), 0});
  return Vec3(kCameraX, 0, kCameraZ) + turn * Vec3(0, 0, kStationDistance);
}

// A character model facing the camera, which can be turned by dragging.
GameObject& model(GameConfi::GameChars character, Transform* parent, Vec3 position, float facing) {
  facing += showTurn(character);
  GameObject& m = createObject(gameCharName(character), parent);
  m.transform().setPosition(position);
  m.transform().setLocalScale(Vec3(kModelScale));
  m.transform().setEulerAngles({0, facing, 0});
  m.addComponent<MeshRenderer>(models::figureOf(gameCharName(character)),
                               kModelColours[static_cast<int>(character)]);
  m.addComponent<CapsuleCollider>(0.3f, 1.0f, CapsuleCollider::Y, Vec3(0, 0.5f, 0));
  auto& animator = m.addComponent<Animator>(modelAnimator());
  auto& rotate = m.addComponent<Rotate_Me>();
  rotate.myChar = character;
  rotate.resetToOriginal = {0, facing, 0};
  rotate.movingAnimationName = kMovingState;
  rotate.idealAnimatinoName = kIdleState;
  rotate.myAnimator = animator;
  return m;
}

// One stage of the selection: a carousel of the eight characters, its
// arrows, a title and a confirm control.
SelectionInView::Stage group(GameObject& ui, Camera_Rotate& viewer, const std::string& name, bool opponent,
                             const std::array<GameConfi::GameChars, 8>& order, const std::string& title,
                             const std::string& confirmOperation, const std::string& confirmCaption) {
  GameObject& root = createObject(name, &ui.transform());
  GameObject& carouselObject = createObject(opponent ? "enemyCarousel" : "playerCarousel", &root.transform());
  auto& carousel = carouselObject.addComponent<CharSelection>();
  carousel.setIsEnmyChar(opponent);
  GameObject& chars = createObject(opponent ? "enemyChars" : "playerChars", &carouselObject.transform());
  // The first model stands in the centre; the others wait off screen on
  // the right, where a press of next brings them in from.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const float x = i == 0 ? carousel.centerPos : carousel.rightPos;
    model(order[i], &chars.transform(), {x, 0, 0}, 180);
  }
  carousel.gameChars = chars.transform();

  kit::label(root, name + "Title", title, {0.5f, 1}, {0, -60}, {800, 60}, 40);
  const std::string side = opponent ? "enemy" : "player";
  // The arrows share a holder, which the view hides while the camera looks
  // away from the carousel.
  GameObject& arrows = createObject(side + "Arrows", &root.transform());
  carousel.leftBtn = kit::iconButton(arrows, carousel, "onPrevBtn", "arrowLeft", {0, 0.5f}, {90, 0}, {110, 110},
                                     side + "Prev");
  carousel.rightBtn = kit::iconButton(arrows, carousel, "onNextBtn", "arrowRight", {1, 0.5f}, {-90, 0}, {110, 110},
                                      side + "Next");
  // High enough to stay clear of the banner at the foot of the screen.
  GameObject& confirm = kit::button(root, viewer, confirmOperation, confirmCaption, {0.5f, 0}, {0, 160}, {360, 76});
  SelectionInView::Stage stage;
  stage.group = root;
  stage.carousel = carousel;
  stage.arrows = arrows;
  stage.confirm = confirm;
  return stage;
}

void buildSelection() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({kCameraX, kCameraY, kCameraZ});
  auto& lens = camera.addComponent<Camera>();
  lens.setBackgroundColor({0.557f, 0.788f, 0.941f, 1});
  lens.setFarClipPlane(2000);
  // The stations stand far apart round the camera: the sun rides ahead of
  // it, where the model in view stands, and its shadows reach that far,
  // so that they are drawn as sharp as the map allows.
  focusSelectionShadows(addSelectionLight(camera), {0, kModelScale * 0.4f - kCameraY, kStationDistance},
                        kModelScale * 1.25f);

  // The models stand on a wooden floor that reaches the horizon and takes
  // their shadows; a mat marks each station's place.
  GameObject& floor = addSelectionFloor({kCameraX, 0, kCameraZ}, kFloorRadius);
  for (int i = 0; i < 4; ++i) {
    GameObject& mat = createObject(i == 0 ? "carouselMat" : "stationMat", &floor.transform());
    mat.transform().setPosition(stationPosition(i));
    mat.addComponent<MeshRenderer>(models::stageMatModel(kModelScale * 0.5f)).setCastShadows(false);
  }

  // The hub first: the models subscribe to it before their first frame.
  createObject("EventMaster").addComponent<Event_Master>();

  auto& viewer = createObject("CameraRotate").addComponent<Camera_Rotate>();
  GameObject& ui = kit::canvas("SelectionCanvas");

  // Four stations around the camera, a quarter turn apart: straight ahead
  // the carousels, then three more characters to look at.
  GameObject& stations = createObject("stations");
  GameObject& ahead = createObject("carouselStation", &stations.transform());
  ahead.transform().setPosition(stationPosition(0));
  viewer.characters.emplace_back(ahead);
  const GameConfi::GameChars around[] = {GameConfi::GameChars::Bird, GameConfi::GameChars::Horse,
                                         GameConfi::GameChars::Spider};
  for (int i = 1; i <= 3; ++i) {
    const float heading = 90.0f * static_cast<float>(i);
    viewer.characters.emplace_back(model(around[i - 1], &stations.transform(), stationPosition(i), heading + 180));
  }

  auto& view = createObject("SelectionInView").addComponent<SelectionInView>();
  view.viewer = viewer;
  view.player = group(ui, viewer, "playerCharGrp", false, kPlayerOrder, "Choose your character", "onCharSelection",
                      "Play with this one");
  view.opponent = group(ui, viewer, "enemyCharGrp", true, kOpponentOrder, "Choose your opponent",
                        "onEnemySelection", "Start the game");
  viewer.playerCharGrp = view.player.group;
  viewer.enemyCharGrp = view.opponent.group;
  // Under the model, above the confirm control.
  view.caption = kit::label(ui, "characterCaption", "", {0.5f, 0}, {0, 222}, {600, 44}, 34);

  kit::button(ui, viewer, "BackToMainScene", "Back", {0, 1}, {100, -50}, {160, 60}, kit::kSecondary);
  kit::iconButton(ui, viewer, "resetBtn", "resetIcon", {1, 1}, {-70, -50}, {80, 80});
  kit::iconButton(ui, viewer, "prevBtn", "arrowLeft", {0, 0}, {70, 160}, {80, 80}, "viewPrev");
  kit::iconButton(ui, viewer, "nextBtn", "arrowRight", {1, 0}, {-70, 160}, {80, 80}, "viewNext");
  // The small arrows turn the camera to the characters standing around;
  // said over them, so that they are not taken for the carousel's.
  kit::label(ui, "viewPrevHint", "Look left", {0, 0}, {70, 222}, {140, 30}, 22);
  kit::label(ui, "viewNextHint", "Look right", {1, 0}, {-70, 222}, {140, 30}, 22);
  // Between the title and the model, clear of every control, in the
  // title's ink: white does not read on the pale sky.
  auto& hint = kit::label(ui, "swipeInfoText", "Drag a character sideways to turn it", {0.5f, 0.5f}, {0, 220},
                          {700, 50}, 28);
  viewer.swipeInfoText = hint.gameObject();
}

}  // namespace
}  // namespace selection

void registerSelectionScene() { SceneManager::registerScene(kSelectionScene, selection::buildSelection); }

}  // namespace scenes
