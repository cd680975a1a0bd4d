// The character selection scene: the two carousels, the viewer camera and
// its stages, and the models' drag-rotate, hover and reset.
#include "backends/analytics/FileAnalytics.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "engine/ui/UiSystem.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/math/Euler.h"
#include "platform/physics/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/SelectionScene.h"
#include "screens/Camera_Rotate.h"
#include "screens/CharSelection.h"
#include "screens/Event_Master.h"
#include "screens/CharacterNames.h"
#include "screens/Rotate_Me.h"
#include "screens/ScreensFixture.h"
#include "services/AdManager.h"
#include "services/BannerAd.h"
#include "services/GameServiceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

namespace s3d::testing {
namespace {

using scenes::selection::kOpponentOrder;
using scenes::selection::kPlayerOrder;

// Plays the character selection scene through button clicks, pointer and key events and frame
// steps, then checks the choices in GameConfi, the models' transforms and the board that follows.
// SetUp only boots; tests load the scene themselves, so they can set GameConfi beforehand. The
// accessors look their object up by name on each call and dereference the result unchecked. As the
// lookup finds only shown objects, they need a loaded scene and the right stage on display.
class SelectionTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    boot();
  }
  void loadSelection() { load("PlayerSelection"); }
  CharSelection& carousel(const char* name) const {
    return *GameObject::find(name)->getComponent<CharSelection>();
  }
  CharSelection& player() const { return carousel("playerCarousel"); }
  CharSelection& opponent() const { return carousel("enemyCarousel"); }
  Transform& model(const char* chars, int index) const { return GameObject::find(chars)->transform().child(index); }
  Camera_Rotate& viewer() const { return *GameObject::find("CameraRotate")->getComponent<Camera_Rotate>(); }
  Transform& cameraTransform() const { return Camera::main()->transform(); }
  // Steps the game until the camera rests. The limit of 600 keeps a turn that never ends from
  // hanging the test; callers assert on the result to catch that case.
  bool finishTurn() {
    return runUntil([&] { return !viewer().turning(); }, 600);
  }
  Vec2 screenCentre() const {
    return {static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2};
  }
  // The centred model of the player's carousel is under the screen's middle.
  Rotate_Me& centredModel() const { return *model("playerChars", 0).gameObject().getComponent<Rotate_Me>(); }
  float yaw(const Transform& t) const { return t.eulerAngles().y; }
};

// --- The carousels ---------------------------------------------------------

TEST_F(SelectionTest, ThePlayersCarouselRunsFromItsFirstToItsLastModel) {
  loadSelection();
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[0]);
  EXPECT_FALSE(shown("playerPrev"));
  EXPECT_TRUE(shown("playerNext"));
  // Starts at 1 because loading alone has already chosen model 0. Nothing here waits for a slide
  // to end, so the choice must follow the press and not the animation.
  for (std::size_t i = 1; i < kPlayerOrder.size(); ++i) {
    ASSERT_TRUE(click("onNextBtn")) << i;
    EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[i]) << "written at the press";
    EXPECT_TRUE(shown("playerPrev"));
  }
  EXPECT_FALSE(shown("playerNext"));
  // Called directly, since the arrow is hidden by now and a click could not reach it. The index
  // must stay at the last model, 7, without wrapping to 0.
  player().onNextBtn();  // past the end: nothing
  EXPECT_EQ(player().currentIndex(), 7);
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[7]);
}

TEST_F(SelectionTest, NextThenPreviousReturnsToTheFirstModel) {
  loadSelection();
  ASSERT_TRUE(click("onNextBtn"));
  ASSERT_TRUE(click("onPrevBtn"));
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[0]);
  EXPECT_FALSE(shown("playerPrev"));
  EXPECT_TRUE(shown("playerNext"));
  player().onPrevBtn();  // before the start: nothing
  EXPECT_EQ(player().currentIndex(), 0);
}

TEST_F(SelectionTest, ASlideBringsTheNextModelToTheCentreAndTheOldOneOut) {
  loadSelection();
  player().onNextBtn();
  ASSERT_TRUE(runUntil([&] { return !player().sliding(); }, 600));
  EXPECT_NEAR(model("playerChars", 1).position().x, player().centerPos, 0.1f);
  // The old model need not have reached its final place when the slide counts as over; it only has
  // to be more than 100 units left of the centre. With centerPos at 0, an x of -150 passes and -50
  // fails.
  EXPECT_LT(model("playerChars", 0).position().x, player().centerPos - 100) << "on its way out to the left";
  EXPECT_EQ(model("playerChars", 1).position().y, 0.0f) << "only x is driven";
}

TEST_F(SelectionTest, OnlyTheCentredAndTheSlidingModelsAreDrawn) {
  // The waiting models stand beside the carousel, in sight of the side
  // stations; drawn, they would show there as a heap of characters.
  loadSelection();
  // Reads the renderer's flag, not whether the object is active. Waiting models stay active and
  // keep their hub subscriptions, so only this flag tells whether they are drawn.
  auto drawn = [&](int index) { return model("playerChars", index).gameObject().getComponent<MeshRenderer>()->enabled(); };
  EXPECT_TRUE(drawn(0));
  for (int i = 1; i < static_cast<int>(kPlayerOrder.size()); ++i) EXPECT_FALSE(drawn(i)) << "waiting model " << i;
  player().onNextBtn();
  EXPECT_TRUE(drawn(0)) << "slides out in sight";
  EXPECT_TRUE(drawn(1)) << "slides in in sight";
  ASSERT_TRUE(runUntil([&] { return !player().sliding(); }, 600));
  EXPECT_FALSE(drawn(0)) << "gone once off the stage";
  EXPECT_TRUE(drawn(1));
  EXPECT_FALSE(drawn(2));
  player().onPrevBtn();
  player().onPrevBtn();  // a press at the first model changes nothing
  ASSERT_TRUE(runUntil([&] { return !player().sliding(); }, 600));
  EXPECT_TRUE(drawn(0));
  EXPECT_FALSE(drawn(1));
}

TEST_F(SelectionTest, TheConfirmButtonsStayClearOfTheBottomBanner) {
  // The selection shows a standard banner at the foot of the screen, drawn
  // at twice its points on the 720-line reference screen.
  loadSelection();
  // Scales the banner's height from the 720-line reference to the current screen. A height of 50
  // points would give a band of 100 pixels on a 720-line screen and 150 on a 1080-line one.
  const float band = static_cast<float>(AdSize::banner().height * 2) * static_cast<float>(Screen::height()) / 720.0f;
  for (const char* stage : {"playerCharGrp", "enemyCharGrp"}) {
    // Both groups are switched by hand so that exactly one is shown. The lookup of the stage by
    // name below would not find it while hidden.
    viewer().playerCharGrp->setActive(std::string(stage) == "playerCharGrp");
    viewer().enemyCharGrp->setActive(std::string(stage) == "enemyCharGrp");
    int confirms = 0;
    for (Transform* child : GameObject::find(stage)->transform().children()) {
      if (!child->gameObject().getComponent<Button>()) continue;
      const auto r = child->gameObject().getComponent<RectTransform>()->screenRect();
      // Screen y grows upwards, so this skips buttons whose top edge lies above the lowest third:
      // on a 720-line screen, above 240.
      if (r.max.y > static_cast<float>(Screen::height()) / 3) continue;  // the arrows stand higher
      ++confirms;
      EXPECT_GE(r.min.y, band) << stage << ": \"" << child->gameObject().name() << "\"";
    }
    // Exactly one button must have been measured. Without this count the loop would also pass if
    // the confirm button were missing or had moved up among the arrows.
    EXPECT_EQ(confirms, 1) << stage;
  }
}

TEST_F(SelectionTest, TheSwipeHintCoversNoControl) {
  loadSelection();
  ASSERT_TRUE(shown("swipeInfoText"));
  const auto hint = GameObject::find("swipeInfoText")->getComponent<RectTransform>()->screenRect();
  std::vector<Transform*> open{&GameObject::find("SelectionCanvas")->transform()};
  while (!open.empty()) {
    Transform* t = open.back();
    open.pop_back();
    // Children are pushed before the filter below, so a button nested under a plain or hidden
    // object is still visited. Hidden objects are then dropped by the hierarchy check.
    for (Transform* child : t->children()) open.push_back(child);
    if (!t->gameObject().activeInHierarchy() || !t->gameObject().getComponent<Button>()) continue;
    const auto r = t->gameObject().getComponent<RectTransform>()->screenRect();
    // The comparisons are strict, so rectangles that merely share an edge do not count as
    // overlapping.
    const bool overlap = r.min.x < hint.max.x && hint.min.x < r.max.x && r.min.y < hint.max.y && hint.min.y < r.max.y;
    EXPECT_FALSE(overlap) << "the hint lies over \"" << t->gameObject().name() << "\"";
  }
  // And it reads on the sky behind it.
  auto luminance = [](Color c) {
    // Undoes the sRGB transfer curve, because the luminance weights below apply to linear light. A
    // channel value of 0.5 becomes about 0.214.
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const float ink = luminance(GameObject::find("swipeInfoText")->getComponent<Text>()->color());
  const float sky = luminance(Camera::main()->backgroundColor());
  // This is the WCAG contrast ratio with its 4.5 minimum for normal text. Taking max and min makes
  // it independent of which colour is lighter. White on black gives 1.05 / 0.05 = 21, while white
  // on a 0.5 grey gives about 1.05 / 0.264 = 3.98 and would fail.
  EXPECT_GE((std::max(ink, sky) + 0.05f) / (std::min(ink, sky) + 0.05f), 4.5f);
}

TEST_F(SelectionTest, APressDuringASlideFinishesItAtOnce) {
  loadSelection();
  player().onNextBtn();
  run.frames(3);
  // Guards the setup: if three frames were enough to finish the slide, the second press would
  // interrupt nothing and the exact positions below would prove little.
  ASSERT_TRUE(player().sliding());
  player().onNextBtn();
  EXPECT_EQ(model("playerChars", 0).position().x, player().leftPos);
  EXPECT_EQ(model("playerChars", 1).position().x, player().centerPos);
  EXPECT_TRUE(player().sliding()) << "the new slide starts from there";
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[2]);
}

TEST_F(SelectionTest, TwoPressesInOneFrameFinishTheFirstSlideOnItsOwnTargets) {
  loadSelection();
  player().onNextBtn();
  player().onNextBtn();  // before any frame has moved the first slide
  // No frame has run since the first press, so the positions can only come from the second press
  // completing the first slide. Whole vectors are compared, which also catches a change in y or z.
  EXPECT_EQ(model("playerChars", 0).position(), Vec3(player().leftPos, 0, 0));
  EXPECT_EQ(model("playerChars", 1).position(), Vec3(player().centerPos, 0, 0));
}

TEST_F(SelectionTest, TheOpponentsCarouselWritesOnlySideTwo) {
  // A marker set before the load. It must survive the player's stage, which shows that the hidden
  // opponent's carousel has not written its first model yet.
  GameConfi::charPlayer2 = GameConfi::GameChars::Bird;
  loadSelection();
  ASSERT_TRUE(click("onNextBtn"));
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[1]);
  EXPECT_EQ(GameConfi::charPlayer2, GameConfi::GameChars::Bird) << "a carousel never shown writes nothing";
  ASSERT_TRUE(click("onCharSelection"));
  // Gives the newly shown carousel a frame to start and write its first choice.
  run.frames(1);
  EXPECT_EQ(GameConfi::charPlayer2, kOpponentOrder[0]);
  // Both carousels' arrows answer to the same name, and the click goes to the one that is shown.
  // The same call therefore moved side one before the confirmation and moves side two from here
  // on.
  ASSERT_TRUE(click("onNextBtn"));  // now the opponent's
  ASSERT_TRUE(click("onNextBtn"));
  EXPECT_EQ(GameConfi::charPlayer2, kOpponentOrder[2]);
  EXPECT_EQ(GameConfi::charPlayer1, kPlayerOrder[1]);
  EXPECT_EQ(opponent().currentIndex(), 2);
}

TEST_F(SelectionTest, ACarouselWithoutModelsLeavesItsSideAsItWas) {
  GameObject& holder = createObject("emptyCarousel");
  auto& empty = holder.addComponent<CharSelection>();
  // An object without children, so the carousel finds no model to choose. The presses further down
  // must cope with the empty list as well.
  empty.gameChars = createObject("nothing").transform();
  run.frames(2);
  EXPECT_EQ(GameConfi::charPlayer1, GameConfi::GameChars::Spider);
  empty.onNextBtn();
  empty.onPrevBtn();
  EXPECT_TRUE(logs.contains("has no models under gameChars"));
}

// --- The viewer camera -----------------------------------------------------

TEST_F(SelectionTest, TheTurnIndexWrapsAroundAndEveryTurnEnds) {
  loadSelection();
  struct Step {
    bool next;
    int index;
    float heading;
  };
  // The heading is the index times 90. The list crosses the wrap in both directions, 0 to 3 and 3
  // to 0, where a turn aiming at a raw angle could miss its end.
  const Step steps[] = {{false, 3, 270}, {true, 0, 0}, {true, 1, 90}, {true, 2, 180}, {true, 3, 270},
                        {true, 0, 0},    {false, 3, 270}, {false, 2, 180}};
  for (const Step& s : steps) {
    ASSERT_TRUE(click(s.next ? "nextBtn" : "prevBtn"));
    EXPECT_EQ(viewer().showing(), s.index);
    ASSERT_TRUE(finishTurn()) << "the turn to " << s.heading << " must end";
    // Shifting by 180 before the wrap and back after it gives a signed difference around zero. A
    // yaw of 359.9995 for heading 0 becomes 539.9995, wraps to 179.9995 and ends as -0.0005,
    // within tolerance. A plain subtraction would report nearly 360.
    EXPECT_NEAR(wrapDegrees(yaw(cameraTransform()) - s.heading + 180) - 180, 0.0f, 1e-3f) << s.index;
  }
}

TEST_F(SelectionTest, TheSwipeHintGoesAfterOneAndAHalfSeconds) {
  loadSelection();
  const double started = Time::time();  // the scene's scripts started in this frame
  EXPECT_TRUE(shown("swipeInfoText"));
  click("nextBtn");  // whatever the player does
  // Brackets the 1.5 seconds: the hint must still show at 1.45 and be gone about 0.1 later. The
  // camera turn just started must neither shorten nor extend that time.
  runUntil([&] { return Time::time() >= started + 1.45; }, 600);
  EXPECT_TRUE(shown("swipeInfoText"));
  run.seconds(0.1);
  EXPECT_FALSE(shown("swipeInfoText"));
}

TEST_F(SelectionTest, TheBackKeyDuringATurnLeavesForTheMainMenu) {
  loadSelection();
  viewer().nextBtn();
  run.frames(3);
  ASSERT_TRUE(viewer().turning());
  releaseKey(Key::Escape);
  EXPECT_EQ(SceneManager::activeSceneName(), "StartGame");
}

TEST_F(SelectionTest, TheStagesLeadToTheBoardWithTheLastChoicesAgainstTheComputer) {
  // Set before the load, so the check after it proves that entering the scene clears the flag.
  GameConfi::isMultiplayerGame = true;  // an online match was played before
  loadSelection();
  EXPECT_FALSE(GameConfi::isMultiplayerGame);
  EXPECT_TRUE(shown("playerCharGrp"));
  EXPECT_FALSE(shown("enemyCharGrp"));
  click("onNextBtn");
  click("onNextBtn");
  ASSERT_TRUE(click("onCharSelection"));
  EXPECT_FALSE(shown("playerCharGrp"));
  EXPECT_TRUE(shown("enemyCharGrp"));
  click("onNextBtn");
  ASSERT_TRUE(click("onEnemySelection"));
  run.frames(1);
  ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
  auto& controller = *GameObject::find("MainGameObject")->getComponent<MainGameObject>();
  EXPECT_EQ(controller.player(1)->name(), gameCharName(kPlayerOrder[2]));
  // One press leads to entry 1 only while the player's character, entry 2 of kPlayerOrder, is not
  // among the first two opponents. The opponent's carousel leaves that character out, which would
  // shift the later entries. Keep this in mind when reordering either list.
  EXPECT_EQ(controller.player(2)->name(), gameCharName(kOpponentOrder[1]));
  EXPECT_FALSE(GameConfi::isMultiplayerGame);
}

// The character whose model stands nearest the middle of the picture,
// drawn and in front of the camera: what the player sees as chosen.
GameConfi::GameChars characterInSight() {
  const Vec2 middle{static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2};
  float best = 1e9f;
  GameConfi::GameChars seen{};
  std::vector<GameObject*> models;
  for (const char* holder : {"playerChars", "enemyChars", "stations"}) {
    GameObject* found = GameObject::find(holder);  // only shown objects are found
    if (!found) continue;
    for (Transform* t : found->transform().children()) {
      if (t->gameObject().getComponent<Rotate_Me>()) models.push_back(&t->gameObject());
    }
  }
  for (GameObject* o : models) {
    auto* renderer = o->getComponent<MeshRenderer>();
    if (!o->activeInHierarchy() || !renderer || !renderer->enabled()) continue;
    const Vec3 p = Camera::main()->worldToScreenPoint(o->transform().position());
    // A point behind the camera can still project near the middle of the screen, so depth has to
    // be checked before distance.
    if (p.z <= 0) continue;
    const float d = std::hypot(p.x - middle.x, p.y - middle.y);
    if (d < best) {
      best = d;
      seen = o->getComponent<Rotate_Me>()->myChar;
    }
  }
  return seen;
}

TEST_F(SelectionTest, AfterAnyArrowsTheBoardPlaysTheTwoCharactersThatWereInSightAndNeverOneTwice) {
  const char* arrows[] = {"onPrevBtn", "onNextBtn", "prevBtn", "nextBtn"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed in the trace is enough to replay a failure: the standard fixes this generator's
    // output, and taking remainders avoids library distributions, whose results may differ between
    // platforms.
    std::mt19937 pick(seed);
    loadSelection();
    GameConfi::GameChars chosen[2]{};
    for (int stage = 0; stage < 2; ++stage) {
      const int presses = static_cast<int>(pick() % 9);
      for (int i = 0; i < presses; ++i) {
        click(arrows[pick() % 4]);  // a hidden arrow cannot be pressed
        // Waits 0 to 39 frames, so that presses also land in the middle of slides and turns.
        run.frames(static_cast<int>(pick() % 40));
      }
      const char* confirm = stage == 0 ? "onCharSelection" : "onEnemySelection";
      // As a person does: wait for the picture to rest, and turn on while
      // it shows what cannot be confirmed (the player's own as opponent).
      for (int tries = 0; tries < 6; ++tries) {
        ASSERT_TRUE(finishTurn());
        // Only the current stage's carousel is looked up. The other one is hidden, and the
        // accessor would dereference a null pointer.
        ASSERT_TRUE(runUntil([&] { return !(stage == 0 ? player() : opponent()).sliding(); }, 600));
        // One more frame lets the confirm control react to the camera and carousel having come to
        // rest.
        run.frames(1);
        if (button(confirm) && UiSystem::instance().reachable(*button(confirm))) break;
        ASSERT_NE(stage, 0) << "the player's own choice can always be confirmed";
        // Turns on to the next of the four views. Six tries cover more than a full round; if none
        // can be confirmed, the click on the confirm button below fails the test.
        ASSERT_TRUE(click("nextBtn"));
      }
      // Read before confirming, because the confirmation moves on to the next stage or to the
      // board and takes this picture away.
      chosen[stage] = characterInSight();
      const std::string caption = GameObject::find("characterCaption")->getComponent<Text>()->text();
      EXPECT_EQ(caption, characterTitle(chosen[stage])) << "the model in sight is named under it";
      ASSERT_TRUE(click(confirm));
      run.frames(1);
    }
    ASSERT_EQ(SceneManager::activeSceneName(), "boardGame");
    auto& controller = *GameObject::find("MainGameObject")->getComponent<MainGameObject>();
    EXPECT_EQ(controller.player(1)->name(), gameCharName(chosen[0]));
    EXPECT_EQ(controller.player(2)->name(), gameCharName(chosen[1]));
    EXPECT_NE(chosen[0], chosen[1]);
  }
}

TEST_F(SelectionTest, TheOpponentsCarouselNeverOffersThePlayersCharacter) {
  loadSelection();
  GameConfi::GameChars mine = kPlayerOrder[0];
  // The reference is taken while the carousel is shown. After the confirmation the lookup by name
  // would no longer find it, yet the test still has to press it.
  CharSelection& players = player();
  ASSERT_TRUE(click("onCharSelection"));
  run.frames(2);
  EXPECT_NE(GameConfi::charPlayer2, mine);
  EXPECT_EQ(opponent().modelCount(), static_cast<int>(kOpponentOrder.size()) - 1);
  // Each round checks the current choice before moving on, so the first model is covered too. The
  // press in the last round falls on the last model and changes nothing.
  for (int i = 0; i < opponent().modelCount(); ++i) {
    ASSERT_NE(GameConfi::charPlayer2, mine) << i;
    players.onNextBtn();  // the player's carousel is hidden: nothing
    opponent().onNextBtn();
  }
}

TEST_F(SelectionTest, ConfirmingReportsTheCamerasIndexNotTheCharacter) {
  loadSelection();
  viewer().nextBtn();
  // Two turns bring the camera to index 2 while the carousel stays on its first model. The two
  // values now differ, so the report shows which one was used.
  viewer().nextBtn();
  ASSERT_TRUE(finishTurn());  // the confirm control waits for the camera to rest
  ASSERT_TRUE(click("onCharSelection"));
  // The queued analytics must be written out before the file is read.
  services->drain();
  std::ifstream in(dataDir / analyticsfile::kFileName);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("\"PlayerChar\":\"spider\""), std::string::npos) << line;  // index 2
}

TEST_F(SelectionTest, TheBannerComesWithTheSceneAndGoesWithTheBoardUnlessAdsAreSkipped) {
  loadSelection();
  EXPECT_NE(handler->adsManager->bannerAd->bannerView, nullptr);
  viewer().onCharSelection();
  viewer().onEnemySelection();
  EXPECT_EQ(handler->adsManager->bannerAd->bannerView, nullptr);

  // The flag has to be set before the load, since the banner is requested as the scene comes up.
  GameConfi::isAdSkip = true;
  load("PlayerSelection");
  EXPECT_EQ(handler->adsManager->bannerAd->bannerView, nullptr);
}

// --- Drag-rotate, hover and reset ------------------------------------------

TEST_F(SelectionTest, ADragOfOneAxisUnitTurnsTheModelByTheFixedFactor) {
  EXPECT_NEAR(Rotate_Me::dragTurnDegrees(1, 20), -5.2359877f, 1e-5f);
  EXPECT_EQ(Rotate_Me::dragTurnDegrees(0, 20), 0.0f);
  // The turn runs against the drag and grows in proportion to it: minus two units give twice the
  // angle with the opposite sign.
  EXPECT_NEAR(Rotate_Me::dragTurnDegrees(-2, 20), 10.471975f, 1e-4f);

  loadSelection();
  Transform& m = model("playerChars", 0);
  const float before = yaw(m);
  InputQueue::pointerMoved(screenCentre());
  InputQueue::mouseDown(0);
  run.frames(1);
  InputQueue::pointerMoved(screenCentre() + Vec2(10, 0));  // one axis unit to the right
  run.frames(1);
  // The wrap maps into 0 to 360, so a turn of -5.236 degrees reads as about 354.764.
  EXPECT_NEAR(wrapDegrees(yaw(m) - before), 360 - 5.2359877f, 1e-3f);
  InputQueue::mouseUp(0);
  run.frames(1);
}

TEST_F(SelectionTest, APressOnAControlNeverDragsOrHoversTheModelBehindIt) {
  loadSelection();
  // A control over the middle of the screen, where the centred model stands.
  GameObject& ui = createObject("testCanvas");
  ui.addComponent<Canvas>().setSortOrder(5);
  GameObject& cover = createObject("cover", &ui.transform());
  cover.addComponent<RectTransform>().place({0.5f, 0.5f}, {0, 0}, {400, 400});
  cover.addComponent<Image>();
  cover.addComponent<Button>();
  Transform& m = model("playerChars", 0);
  Animator& animator = *m.gameObject().getComponent<Animator>();
  const float before = yaw(m);
  InputQueue::pointerMoved(screenCentre());
  // The hover test sees the moving state after two frames, so five are enough for a hover that
  // leaked through the control to show.
  run.frames(5);
  EXPECT_EQ(animator.currentStateName(), scenes::selection::kIdleState) << "the control has the pointer";
  InputQueue::mouseDown(0);
  run.frames(1);
  for (int i = 1; i <= 5; ++i) {
    InputQueue::pointerMoved(screenCentre() + Vec2(30.0f * static_cast<float>(i), 0));
    run.frames(1);
  }
  // Had the drag reached the model, 150 pixels would be 15 axis units, or about 78.5 degrees.
  // Nothing may turn it at all, hence the exact comparison.
  EXPECT_EQ(yaw(m), before);
  InputQueue::mouseUp(0);
  run.frames(1);
}

TEST_F(SelectionTest, TheHoverAnimationKeepsPlayingAndLeavingReturnsToIdle) {
  loadSelection();
  Animator& animator = *model("playerChars", 0).gameObject().getComponent<Animator>();
  InputQueue::pointerMoved(screenCentre());
  run.frames(2);
  ASSERT_EQ(animator.currentStateName(), scenes::selection::kMovingState);
  const float early = animator.currentTime();
  run.frames(30);
  EXPECT_EQ(animator.currentStateName(), scenes::selection::kMovingState);
  // If the repeated request restarted the clip, its time would stay near its start instead of
  // growing across the 30 frames.
  EXPECT_GT(animator.currentTime(), early + 0.4f) << "asked for every frame, it still runs on";
  InputQueue::pointerMoved({5, 5});
  run.frames(1);
  EXPECT_EQ(animator.currentStateName(), scenes::selection::kIdleState);
}

TEST_F(SelectionTest, AModelWithoutAnimatorIgnoresHoverAndLeave) {
  loadSelection();
  Rotate_Me& rotate = centredModel();
  rotate.myAnimator = nullptr;
  // Drops the messages from loading, so the check at the end sees only what hovering and leaving
  // log.
  logs.clear();
  InputQueue::pointerMoved(screenCentre());
  run.frames(3);
  InputQueue::pointerMoved({5, 5});
  run.frames(2);
  EXPECT_FALSE(logs.contains("animator"));
}

TEST_F(SelectionTest, TheResetButtonReturnsEveryModelAtOnceEvenMidDrag) {
  loadSelection();
  Transform& m = model("playerChars", 0);
  InputQueue::pointerMoved(screenCentre());
  InputQueue::mouseDown(0);
  run.frames(1);
  InputQueue::pointerMoved(screenCentre() + Vec2(200, 0));
  run.frames(1);
  // Makes sure the drag really turned the model away from its rest yaw of 180; otherwise the reset
  // would have nothing to undo.
  ASSERT_NE(yaw(m), 180.0f);
  viewer().resetBtn();
  // No frame runs between the reset and this check, and the mouse button is still down, so the
  // reset must act inside the call.
  EXPECT_NEAR(yaw(m), 180.0f, 1e-3f);
  InputQueue::mouseUp(0);
  run.frames(1);
}

TEST_F(SelectionTest, EachCameraTurnResetsTheModelsTwoSecondsAfterItStarts) {
  loadSelection();
  Transform& m = model("playerChars", 0);
  // A yaw of 30 is far from the rest value of 180, so a reset is plain to see.
  auto twist = [&] { m.setEulerAngles({0, 30, 0}); };
  twist();
  const double first = Time::time();
  viewer().nextBtn();
  run.seconds(1.0);
  viewer().nextBtn();  // a second turn within the two seconds
  // The first reset is due at 2.0 seconds and is bracketed by checks at 1.95 and about 2.05. The
  // second turn, started at about 1.0, must neither cancel nor postpone it.
  runUntil([&] { return Time::time() >= first + 1.95; }, 600);
  EXPECT_NEAR(yaw(m), 30.0f, 1e-3f);
  run.seconds(0.1);
  EXPECT_NEAR(yaw(m), 180.0f, 1e-3f);
  // The model is twisted again because the first reset has already put it at 180, and the second,
  // due at about 3.0, would otherwise leave no trace.
  twist();
  runUntil([&] { return Time::time() >= first + 2.95; }, 600);
  EXPECT_NEAR(yaw(m), 30.0f, 1e-3f);
  run.seconds(0.1);
  EXPECT_NEAR(yaw(m), 180.0f, 1e-3f) << "the second turn's reset";
}

TEST_F(SelectionTest, HiddenModelsStopListeningToTheHub) {
  loadSelection();
  Event_Master& hub = *Event_Master::myInstance;
  const std::size_t all = hub.dragSubscriberCount();
  EXPECT_EQ(all, kPlayerOrder.size() + 3) << "the player's carousel and the three stations";
  viewer().onCharSelection();
  run.frames(1);
  // The player's models are gone from the count while the three stations remain. The opponents
  // count in full, including the character their carousel leaves out, whose model still listens
  // although it is not offered.
  EXPECT_EQ(hub.dragSubscriberCount(), 3u + kOpponentOrder.size());
  EXPECT_EQ(hub.resetSubscriberCount(), 3u + kOpponentOrder.size());
}

TEST_F(SelectionTest, AHubWithoutSubscribersRaisesNothing) {
  Event_Master& hub = createObject("hub").addComponent<Event_Master>();
  // The newest hub takes over the shared instance as soon as it is added. Both calls below must
  // then return quietly with nobody subscribed.
  EXPECT_EQ(Event_Master::myInstance.get(), &hub);
  hub.callEventDragEnableDisable(false);
  hub.callEventResetButtonPressed();
  EXPECT_EQ(hub.dragSubscriberCount(), 0u);
}

}  // namespace
}  // namespace s3d::testing
