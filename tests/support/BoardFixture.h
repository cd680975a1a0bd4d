// A fixture with the whole board scene loaded and started, and helpers to
// reach its scripts, tap the board, and wait on game time. Every test
// starts from the game's default settings (an offline game, Spider against
// Minotaur, sound on).
#pragma once

#include "board/GameConfi.h"
#include "support/EngineTest.h"

#include <cstdint>
#include <functional>
#include <vector>

class MainGameObject;
class PlayerMovement;
class DieApplyFource;
class DisplayDieValue;
class MoveCamera;
class UserInfoText;

namespace s3d {
class GameObject;
class Rigidbody;
class Text;
}  // namespace s3d

namespace s3d::testing {

// Back to the process's defaults: the settings a fresh start has.
void restoreGameDefaults();

class BoardTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads "boardGame" and runs until every script has started.
  void loadBoard();

  MainGameObject& controller() const;
  PlayerMovement& token(int side) const;
  GameObject& die() const;
  DieApplyFource& thrower() const;
  DisplayDieValue& reading() const;
  Rigidbody& dieBody() const;
  MoveCamera& camera() const;
  Text& label(const char* name) const;
  std::string turnLine() const;
  std::string bannerText() const;

  // A press and release of "Fire1" with the pointer at a screen point
  // (by default the middle of the screen, over the board).
  void tap();
  void tap(Vec2 screenPoint);
  // Runs frames until the condition holds; false after `seconds` of game time.
  bool runUntil(const std::function<bool()>& condition, double seconds);
  double now() const;

  // What the board announced since loadBoard.
  std::vector<int> values;         // die values reported
  std::vector<double> throwTimes;  // game time of each push of the die
  std::vector<int> winners;        // gameEnded
  int rescues = 0;
};

}  // namespace s3d::testing
