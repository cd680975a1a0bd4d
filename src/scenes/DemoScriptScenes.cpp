/*
 * Builds and registers a set of small scenes, each trying out one demo script: animator buttons,
 * horse clips, a jump, die turns, a click filter and a grid snake. Each builder places a camera,
 * makes the objects its script works on, and hands the script its references. Where the scene has
 * on-screen buttons, they call the script's operations by name, so those strings must match what
 * the script registers. The builders share the camera and ground helpers but no state.
 */
#include "scenes/DemoScriptScenes.h"

#include "models/Characters.h"
#include "models/DieModel.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "screens/demo/Buttons.h"
#include "screens/demo/CharMovement.h"
#include "screens/demo/DiceTest.h"
#include "screens/demo/IgnoreUiRaycastWhenInactive.h"
#include "screens/demo/Snake.h"
#include "screens/demo/buttonControl_script.h"

#include <memory>
#include <string>

using namespace s3d;

namespace scenes {
namespace {

GameObject& camera(Vec3 position, Vec3 euler) {
  GameObject& c = createObject("Main Camera");
  c.setTag("MainCamera");
  c.transform().setPosition(position);
  c.transform().setEulerAngles(euler);
  c.addComponent<Camera>().setBackgroundColor({0.557f, 0.788f, 0.941f, 1});
  return c;
}

// Half a unit high and centred at y = -0.25, which puts the top face at y = 0, where the jumper's
// feet start.
void ground() {
  GameObject& g = createObject("ground");
  g.transform().setPosition({0, -0.25f, 0});
  g.transform().setLocalScale({8, 0.5f, 8});
  g.addComponent<MeshRenderer>("cube", Color{0.788f, 0.651f, 0.42f, 1});
  g.addComponent<BoxCollider>();
}

// --- animationButtons ------------------------------------------------------

std::shared_ptr<const AnimatorController> walkerAnimator() {
  auto c = std::make_shared<AnimatorController>();
  c->defaultState = "Idle";
  c->states = {{"Idle", {"idle", 2, true}},
               {"Walk", {"walk", 1, true}},
               {"CrippledWalk", {"crippledWalk", 1.4f, true}},
               {"Run", {"run", 0.6f, true}},
               {"Dance", {"dance", 2, true}}};
  // isIdle starts at 1, so the figure stays in Idle until a button changes the parameters.
  c->parameters = {{"isIdle", AnimatorParameterType::Bool, 1},
                   {"isRun", AnimatorParameterType::Bool, 0},
                   {"crippled", AnimatorParameterType::Bool, 0},
                   {"dancing", AnimatorParameterType::Bool, 0}};
  using C = AnimatorCondition;
  // The conditions form a strict priority: dancing, then isIdle, then isRun, then crippled, with
  // Walk for what is left. Each entry denies everything ranked above it, so exactly one holds for
  // any mix of values. With isRun and crippled both set and the other two clear, only Run matches.
  // A new state needs its parameter denied in every entry ranked below it, or two entries could
  // hold at once.
  c->transitions = {
      {"", "Dance", {C{"dancing", ConditionMode::If, 0}}, 0.1f},
      {"", "Idle", {C{"isIdle", ConditionMode::If, 0}, C{"dancing", ConditionMode::IfNot, 0}}, 0.1f},
      {"", "Run", {C{"isRun", ConditionMode::If, 0}, C{"isIdle", ConditionMode::IfNot, 0},
                   C{"dancing", ConditionMode::IfNot, 0}}, 0.1f},
      {"", "CrippledWalk", {C{"crippled", ConditionMode::If, 0}, C{"isRun", ConditionMode::IfNot, 0},
                            C{"isIdle", ConditionMode::IfNot, 0}, C{"dancing", ConditionMode::IfNot, 0}}, 0.1f},
      {"", "Walk", {C{"crippled", ConditionMode::IfNot, 0}, C{"isRun", ConditionMode::IfNot, 0},
                    C{"isIdle", ConditionMode::IfNot, 0}, C{"dancing", ConditionMode::IfNot, 0}}, 0.1f},
  };
  return c;
}

void buildAnimationButtons() {
  camera({0, 1.2f, -4}, {8, 0, 0});
  GameObject& character = createObject("character");
  // The animator goes on this child while the button script sits on the parent, so the two are on
  // different objects.
  GameObject& body = createObject("KnighChar", &character.transform());
  body.addComponent<MeshRenderer>(models::figureOf("KnighChar"), Color{0.722f, 0.769f, 0.8f, 1});
  body.addComponent<Animator>(walkerAnimator());
  auto& panel = character.addComponent<buttonControl_script>();

  GameObject& ui = kit::canvas("DemoCanvas");
  const char* ops[] = {"CrippledWalk", "Idle", "Run", "Dance"};
  // Four buttons 240 wide at steps of 260 have their centres at -390, -130, 130 and 390: an even
  // row about the middle with gaps of 20.
  float x = -390;
  for (const char* op : ops) {
    // The same string is both the operation to call and the caption, so rewording a caption here
    // would also change which operation is called.
    kit::button(ui, panel, op, op, {0.5f, 0}, {x, 150}, {240, 64});
    x += 260;
  }
}

// --- horseAnimation --------------------------------------------------------

void buildHorseAnimation() {
  camera({0, 1.2f, -4}, {8, 0, 0});
  GameObject& horse = createObject("Horse");
  horse.addComponent<MeshRenderer>(models::figureOf("Horse"), Color{0.627f, 0.322f, 0.176f, 1});
  auto& clips = horse.addComponent<Animation>();
  clips.addClip({"ideal", 2, true});
  clips.addClip({"headShake", 1, false});
  clips.addClip({"close", 0.8f, false});
  clips.addClip({"walk", 1, true});
  clips.addClip({"open", 0.8f, false});
  // Starts a looping clip at once, so the horse is already moving before any other clip is asked
  // for.
  clips.play("ideal");
  // The script lives on its own object and reaches the horse only through horseObj.
  createObject("HorsePanel").addComponent<Buttons>().horseObj = horse;
}

// --- jumpTest --------------------------------------------------------------

std::shared_ptr<const AnimatorController> jumperAnimator() {
  auto c = std::make_shared<AnimatorController>();
  c->defaultState = "Idle";
  c->states = {{"Idle", {"idle", 2, true}}, {"Jump", {"jump", 0.8f, false}}};
  c->parameters = {{"isIdle", AnimatorParameterType::Bool, 0},
                   {"vSpeed", AnimatorParameterType::Float, 0},
                   {"isJump", AnimatorParameterType::Trigger, 0}};
  // The jump starts on the isJump trigger. The way back tests only that vSpeed equals 0, so it
  // depends on that float being fed to the animator, not on the jump clip reaching its end.
  c->transitions = {{"Idle", "Jump", {{"isJump", ConditionMode::If, 0}}, 0.05f},
                    {"Jump", "Idle", {{"vSpeed", ConditionMode::Equals, 0}}, 0.1f}};
  return c;
}

void buildJumpTest() {
  camera({0, 2, -7}, {10, 0, 0});
  ground();
  GameObject& jumper = createObject("jumper");
  // Starts 0.02 above the ground's top face, so that the two colliders do not overlap at the
  // start.
  jumper.transform().setPosition({0, 0.02f, 0});
  jumper.addComponent<MeshRenderer>(models::figureOf("Barbarian"), Color{0.545f, 0.353f, 0.169f, 1});
  // Off the ground's layer, so that the probe at its feet finds the ground
  // and not the jumper itself.
  jumper.setLayer(3);
  auto& body = jumper.addComponent<Rigidbody>();
  body.setMass(1);
  body.setAngularDrag(5);
  // One unit high and centred at 0.5, so the box's bottom is at the object's origin, the same
  // point where groundCheck is placed.
  jumper.addComponent<BoxCollider>(Vec3(0.6f, 1.0f, 0.6f), Vec3(0, 0.5f, 0));
  jumper.addComponent<Animator>(jumperAnimator());
  // A child of the jumper, so the probe point moves with it.
  GameObject& feet = createObject("groundCheck", &jumper.transform());
  feet.transform().setLocalPosition({0, 0, 0});
  auto& movement = jumper.addComponent<CharMovement>();
  movement.groundCheck = feet.transform();
  // Only the default layer counts as ground. The jumper was put on layer 3 above, and moving it
  // back to the default layer would let the probe find its own collider.
  movement.whatIsGround = LayerMask::ofLayer(Layers::kDefault);
  movement.jumpSpeed = 6;

  GameObject& ui = kit::canvas("DemoCanvas");
  kit::button(ui, movement, "Jump", "Jump (space)", {0.5f, 0}, {0, 150}, {260, 64});
}

// --- dieOrientation --------------------------------------------------------

void buildDieOrientation() {
  camera({0, 2.5f, -3}, {40, 0, 0});
  GameObject& die = createObject("die");
  die.transform().setLocalScale(Vec3(1.2f));
  // No face markers here: a plain die the buttons turn.
  die.addComponent<MeshRenderer>(models::dieModel(0.5f, {}), Color{1.0f, 0.973f, 0.906f, 1});

  GameObject& ui = kit::canvas("DemoCanvas");
  struct Turn {
    float x;
    float z;
  };
  // As degrees about x and z, these pairs bring each of a cube's six faces to the top once: four
  // quarter turns about x, then two turns about z for the faces that x leaves at the sides.
  const Turn turns[] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, 270}};
  float x = -500;
  for (const Turn& t : turns) {
    // Each turn gets its own holder, since a DiceTest is configured with a single pair of angles.
    // The name carries them, as in "turn_90_0", and the button adds "Button" to it, which keeps
    // all the names distinct.
    GameObject& holder = createObject("turn_" + std::to_string(static_cast<int>(t.x)) + "_" +
                                      std::to_string(static_cast<int>(t.z)));
    auto& test = holder.addComponent<DiceTest>();
    test.configure(die, t.x, t.z);
    kit::button(ui, test, "OnBtnClick", fmt::format("x {:g}, z {:g}", t.x, t.z), {0.5f, 0}, {x, 150}, {180, 60},
                kit::kAccent, holder.name() + "Button");
    x += 200;
  }
}

// --- uiHitFilter -----------------------------------------------------------

// Counts the clicks that reach it and shows the count.
class HitCounter final : public Script {
 public:
  // Both operations are registered on every counter, but label and cover may be left unset; the
  // null tests then make the label update or the toggle do nothing. The count still rises without
  // a label.
  explicit HitCounter(GameObject& owner) : Script(owner) {
    registerOperation("countHit", [this] {
      ++hits_;
      if (label) label->setText(fmt::format("{} the {} button", hits_, what));
    });
    registerOperation("toggleCover", [this] {
      if (cover) cover->setActive(!cover->activeSelf());
    });
  }
  Ref<Text> label;
  Ref<GameObject> cover;
  std::string what;

 private:
  int hits_ = 0;
};

void buildUiHitFilter() {
  camera({0, 0, -10}, {0, 0, 0});
  GameObject& ui = kit::canvas("DemoCanvas");
  // The counters are objects of their own, outside the canvas, so hiding the cover button does not
  // deactivate the script that counts its clicks.
  auto& under = createObject("underCounter").addComponent<HitCounter>();
  under.what = "lower";
  // The opening text repeats by hand what countHit would write for zero hits, so the two wordings
  // have to be changed together.
  under.label = kit::label(ui, "underCount", "0 the lower button", {0.5f, 1}, {0, -60}, {700, 50}, 28);
  kit::button(ui, under, "countHit", "The lower button", {0.5f, 0.5f}, {0, 0}, {420, 120}, kit::kSecondary,
              "lowerButton");

  // The cover lies over the lower button; its filter lets hits through
  // only while it is shown.
  auto& over = createObject("coverCounter").addComponent<HitCounter>();
  over.what = "cover";
  over.label = kit::label(ui, "coverCount", "0 the cover button", {0.5f, 1}, {0, -110}, {700, 50}, 28);
  // Same anchor, position and size as the lower button, so a click there could concern either one
  // and the two counts show which received it.
  GameObject& cover = kit::button(ui, over, "countHit", "The cover", {0.5f, 0.5f}, {0, 0}, {420, 120}, kit::kAccent,
                                  "coverButton");
  cover.addComponent<IgnoreUiRaycastWhenInactive>();
  // The lower counter owns the toggle, so it needs the cover's object; the cover's own counter
  // leaves this reference empty.
  under.cover = cover;
  kit::button(ui, under, "toggleCover", "Show or hide the cover", {0.5f, 0}, {0, 150}, {420, 64});
}

// --- gridSnake -------------------------------------------------------------

void buildGridSnake() {
  camera({4.5f, 4.5f, -14}, {0, 0, 0});
  GameObject& grid = createObject("gridBack");
  // Centred on the same x and y as the camera, the backing spans -0.7 to 9.7 both ways. Its near
  // face is at z = 0.5, just behind a unit cube standing at z = 0, so the head is drawn in front
  // of it.
  grid.transform().setPosition({4.5f, 4.5f, 0.6f});
  grid.transform().setLocalScale({10.4f, 10.4f, 0.2f});
  grid.addComponent<MeshRenderer>("cube", Color{0.498f, 0.784f, 0.663f, 1});
  GameObject& head = createObject("Snake");
  head.addComponent<MeshRenderer>("cube", Color{0.843f, 0.149f, 0.239f, 1});
  head.addComponent<Snake>();
}

}  // namespace

// Only hands over the builders by name; none of them is called here.
void registerDemoScriptScenes() {
  SceneManager::registerScene(kAnimationButtonsScene, buildAnimationButtons);
  SceneManager::registerScene(kHorseAnimationScene, buildHorseAnimation);
  SceneManager::registerScene(kJumpTestScene, buildJumpTest);
  SceneManager::registerScene(kDieOrientationScene, buildDieOrientation);
  SceneManager::registerScene(kUiHitFilterScene, buildUiHitFilter);
  SceneManager::registerScene(kGridSnakeScene, buildGridSnake);
}

}  // namespace scenes
