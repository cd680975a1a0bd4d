// What the board scene must hold for the turn cycle to work: the board on
// its layer within the tap's reach, the markers on their to-boxes, one
// complete token per character, the die and its face markers, the plane,
// the camera's overview and the banner.
#include "board/BoardModel.h"
#include "board/MainGameObject.h"
#include "board/MoveCamera.h"
#include "board/PlayerMovement.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "dice/DieValue.h"
#include "dice/DisplayDieValue.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>
#include <set>

namespace s3d::testing {
namespace {

class BoardSceneTest : public BoardTest {
 protected:
  // The base set-up has to come first, since loadBoard works on what it prepares. Each test then
  // starts with the board scene loaded.
  void SetUp() override {
    BoardTest::SetUp();
    loadBoard();
  }
};

TEST_F(BoardSceneTest, TheBoardIsWithinReachOfTheCameraRayOnItsLayer) {
  GameObject* board = GameObject::find("board");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->layer(), Layers::nameToLayer("BoardLayer"));
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // Straight down, the same pose that the camera tests use as their overview.
  EXPECT_EQ(cam->transform().eulerAngles(), Vec3(90, 0, 0));
  EXPECT_NE(cam->getComponent<MoveCamera>(), nullptr);
  // Every tile and the start square, seen from the overview.
  for (int box = 0; box <= 100; ++box) {
    // Goes there and back: the box's world position is projected to the screen, then a ray is cast
    // from that screen point. Only x and y are passed on, as a tap would have no depth.
    const Vec3 screen = cam->worldToScreenPoint(boardModel::positionOf(box));
    RaycastHit hit;
    // Uses the tap's own ray length and the board's layer alone, so a camera raised too high or a
    // board on another layer fails here. The assertion ends the test at the first box missed, as
    // the hit would hold nothing to compare.
    ASSERT_TRUE(Physics::raycast(cam->screenPointToRay({screen.x, screen.y}), hit, DieApplyFource::kTapRayLength,
                                 LayerMask::getMask("BoardLayer")))
        << "box " << box;
    EXPECT_EQ(hit.gameObject(), board);
  }
}

TEST_F(BoardSceneTest, EachMarkerStandsOnItsToBox) {
  // The boxes are written out again beside the names and not taken from the rules' table, so a
  // mistake in that table cannot hide a misplaced marker.
  const std::pair<const char*, int> markers[] = {
      {"ladder1_38", 38},  {"ladder4_14", 14},  {"ladder9_31", 31},  {"ladder21_42", 42},
      {"ladder28_84", 84}, {"ladder51_67", 67}, {"ladder72_91", 91}, {"ladder80_99", 99},
      {"snake17_7", 7},    {"snake54_34", 34},  {"snake64_60", 60},  {"snake62_18", 18},
      {"snake87_36", 36},  {"snake93_73", 73},  {"snake95_75", 75},  {"snake98_79", 79},
  };
  for (const auto& [name, box] : markers) {
    GameObject* marker = GameObject::find(name);
    ASSERT_NE(marker, nullptr) << name;
    // Position is checked through boxAt, the mapping from place back to box, so the marker needs
    // to lie within the right box and not at an exact point. Its height, however, must be exactly
    // 0.
    EXPECT_EQ(boardModel::boxAt(marker->transform().position()), box) << name;
    EXPECT_EQ(marker->transform().position().y, 0.0f) << name;
  }
}

TEST_F(BoardSceneTest, OneCompleteTokenPerCharacterOnTheStartSquare) {
  Transform& chars = GameObject::find("gameChars")->transform();
  // Stops the test on a wrong number of children. The count alone would accept the same character
  // twice, which is why the loop also collects the characters in a set.
  ASSERT_EQ(chars.childCount(), GameConfi::kCharacterCount);
  std::set<int> characters;
  for (Transform* child : chars.children()) {
    GameObject& t = child->gameObject();
    auto* movement = t.getComponent<PlayerMovement>();
    ASSERT_NE(movement, nullptr) << t.name();
    characters.insert(static_cast<int>(movement->myCharname));
    auto* body = t.getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // A kinematic body is moved by code and not by forces or collisions, so the die cannot knock a
    // token off its box.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_NE(t.getComponent<Collider>(), nullptr);
    EXPECT_NE(t.getComponent<AudioSource>(), nullptr);
    auto* animator = t.getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // The state names are held by the movement script and the states by the animator. Both names
    // must be known there, or the script would ask for an animation that does not exist.
    EXPECT_TRUE(animator->hasState(movement->movingAnimation));
    EXPECT_TRUE(animator->hasState(movement->closingAnimation));
    EXPECT_FALSE(movement->walkSound.empty());
    EXPECT_FALSE(movement->SnakeBiteSound.empty());
    EXPECT_FALSE(movement->dieScratchSound.empty());
    EXPECT_TRUE(static_cast<bool>(movement->snakeByte_Eff));
    // All tokens share this one point at the start, so the position is compared exactly, while the
    // angle gets a small tolerance.
    EXPECT_EQ(t.transform().position(), Vec3(0, 0, 1));
    EXPECT_NEAR(t.transform().eulerAngles().y, 90.0f, 1e-3f);
  }
  // Eight distinct values among the children: a character used twice would leave the set smaller.
  EXPECT_EQ(characters.size(), 8u);
}

TEST_F(BoardSceneTest, TheDieCarriesEverythingItsScriptsUse) {
  GameObject& d = die();
  EXPECT_NE(d.getComponent<Rigidbody>(), nullptr);
  EXPECT_NE(d.getComponent<BoxCollider>(), nullptr);
  // Exactly one: a second source on the die would fail this as surely as a missing one.
  EXPECT_EQ(d.getComponents<AudioSource>().size(), 1u);
  ASSERT_NE(d.getComponent<NetworkView>(), nullptr);
  // The view ids must equal the constants in the scripts, because network views are matched by id
  // between the players' games.
  EXPECT_EQ(d.getComponent<NetworkView>()->viewId(), DieApplyFource::kViewId);
  EXPECT_EQ(GameObject::find("MainGameObject")->getComponent<NetworkView>()->viewId(), MainGameObject::kViewId);
  std::set<int> faces;
  for (auto* face : d.getComponentsInChildren<DieValue>()) {
    faces.insert(face->dieValue);
    EXPECT_EQ(face->gameObject().layer(), Layers::nameToLayer("DieValue"));
    // A trigger reports overlaps without pushing back, so the markers on the faces do not disturb
    // how the die rolls.
    EXPECT_TRUE(face->getComponent<Collider>()->isTrigger());
  }
  // Comparing with the full set shows a missing value as well as one outside 1 to 6.
  EXPECT_EQ(faces, (std::set<int>{1, 2, 3, 4, 5, 6}));
  // The die's reading has to point at the object that runs the turns, since that is where a thrown
  // value is handed on.
  EXPECT_EQ(reading().mainGameObj.get(), GameObject::find("MainGameObject"));
  EXPECT_EQ(GameObject::find("setDiceValuePlne"), nullptr);  // hidden until an online throw
}

TEST_F(BoardSceneTest, TheBannerHasItsStateAndClip) {
  // The tests reach the banner through this static pointer, so it has to be set before anything
  // below follows it.
  ASSERT_TRUE(UserInfoText::myObj);
  Animator& animator = *UserInfoText::myObj->textAnim;
  EXPECT_TRUE(animator.hasState("tstAnim"));
  // The banner keeps its text up for the length of this clip, so a clip near zero would clear the
  // text almost as soon as it showed.
  EXPECT_GT(UserInfoText::myObj->tst.length, 0.5f);
  for (const char* name : {"userInfoText", "playersLastBoxValue", "diceValueTextBox"}) {
    EXPECT_NE(GameObject::find(name), nullptr) << name;
  }
  EXPECT_NE(GameObject::find("playBUtton")->getComponent<Image>(), nullptr);
}

TEST_F(BoardSceneTest, TheHudTextsStandOnDarkPlatesThatLetTapsThrough) {
  // White text straight on the cream and mint boxes cannot be read.
  const std::pair<const char*, const char*> cases[] = {
      {"userInfoText", "userInfoPlate"},        {"lastBoxCaption", "lastBoxPlate"},
      {"playersLastBoxValue", "lastBoxPlate"}, {"diceValueCaption", "diceValuePlate"},
      {"diceValueTextBox", "diceValuePlate"},
  };
  for (const auto& [textName, plateName] : cases) {
    GameObject* text = GameObject::find(textName);
    GameObject* plate = GameObject::find(plateName);
    ASSERT_TRUE(text && plate) << textName;
    const auto r = text->getComponent<RectTransform>()->screenRect();
    // The middle of the text's rectangle stands for the whole text: it must fall inside the plate,
    // and it is also the point tapped below.
    const Vec2 centre{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    EXPECT_TRUE(plate->getComponent<RectTransform>()->screenRect().contains(centre)) << textName;
    const Image* image = plate->getComponent<Image>();
    ASSERT_NE(image, nullptr) << plateName;
    // Two limits make a plate dark enough: at least half opaque, and red, green and blue adding up
    // to 0.3 at most. A grey of 0.1 in each channel is the lightest that passes.
    EXPECT_GE(image->color().a, 0.5f) << plateName;
    EXPECT_LE(image->color().r + image->color().g + image->color().b, 0.3f) << plateName;
    EXPECT_FALSE(image->raycastTarget()) << "a tap on " << plateName << " throws the die";
    // Asks the whole interface what lies on top at that point, so a text or another element that
    // catches taps fails here even when the plate itself lets them through.
    EXPECT_EQ(EventSystem::topmostTarget(centre), nullptr) << textName;
  }
}

}  // namespace
}  // namespace s3d::testing
