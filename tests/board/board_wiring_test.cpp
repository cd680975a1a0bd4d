// A board scene whose parts are not wired to each other is refused when it
// is built, with every fault named, instead of stalling in play.
#include "board/MainGameObject.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/net/NetworkView.h"
#include "scenes/BoardDie.h"
#include "scenes/BoardScene.h"
#include "scenes/BoardSurface.h"
#include "scenes/BoardTokens.h"
#include "scenes/BoardUi.h"
#include "scenes/BoardWiring.h"
#include "support/BoardFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace s3d::testing {
namespace {

using namespace scenes::board;

// The three states of the die that the tests compare. Loose has a die that was given no
// controller, and None has no die at all.
enum class Die { Wired, Loose, None };

// A board built the way the scene builder builds it, with the die wired,
// left unwired or forgotten.
MainGameObject& buildBoardWith(Die die) {
  buildBoardSlab();
  buildLaddersAndSnakes();
  GameObject& controllerObject = createObject("MainGameObject");
  controllerObject.addComponent<NetworkView>(MainGameObject::kViewId);
  auto& controller = controllerObject.addComponent<MainGameObject>();
  controller.gameChars = buildTokens().transform();
  // The second argument is the die's link to the turn controller, and passing null is the only
  // difference between the two kinds of die. For None neither line runs.
  if (die == Die::Wired) buildDie(boardDie(), &controllerObject, nullptr);
  if (die == Die::Loose) buildDie(boardDie(), nullptr, nullptr);
  buildBoardUi(controller);
  return controller;
}

class BoardWiringTest : public BoardTest {
 protected:
  // The scene's builder writes into the local vector by reference, so it has to run before this
  // function returns. A later load needs the scene registered again, because the old builder
  // refers to locals that are gone.
  std::vector<std::string> faultsOf(Die die) {
    std::vector<std::string> faults;
    SceneManager::registerScene("boardUnderTest", [&] { faults = wiringFaults(buildBoardWith(die)); });
    SceneManager::loadScene("boardUnderTest");
    run.frames(1);
    return faults;
  }
  // Looks for a piece of a message, so the wording around it can change without breaking the
  // tests.
  static bool mentions(const std::vector<std::string>& faults, const std::string& part) {
    for (const std::string& f : faults) {
      if (f.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(BoardWiringTest, TheBoardSceneIsSound) {
  loadBoard();
  EXPECT_TRUE(wiringFaults(controller()).empty());
  // The board built by hand here must be as faultless as the real scene. Otherwise the faults in
  // the tests below could not be put down to the die.
  EXPECT_TRUE(faultsOf(Die::Wired).empty());
}

TEST_F(BoardWiringTest, ADieThatDoesNotKnowTheTurnIsNamed) {
  const std::vector<std::string> faults = faultsOf(Die::Loose);
  // The exact count matters: one missing link gives these two faults and no others.
  EXPECT_EQ(faults.size(), 2u);
  EXPECT_TRUE(mentions(faults, "not handed the turn controller's turn cycle"));
  EXPECT_TRUE(mentions(faults, "mainGameObj"));
}

TEST_F(BoardWiringTest, ABoardWithoutADieIsRefusedWhenItIsBuilt) {
  EXPECT_TRUE(mentions(faultsOf(Die::None), "the board has no die"));
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, so the lines above run there again.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scene is built and refused in the child process, which must end with this text in its
  // error output. The parent's scene stays as it was.
  EXPECT_DEATH(
      {
        SceneManager::registerScene("boardWithoutDie", [] { refuseMiswiredBoard(buildBoardWith(Die::None)); });
        SceneManager::loadScene("boardWithoutDie");
        run.frames(1);
      },
      "the board scene is miswired: the board has no die");
}

}  // namespace
}  // namespace s3d::testing
