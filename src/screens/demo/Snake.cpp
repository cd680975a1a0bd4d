/*
 * Runs a snake on a grid of countdowns. The head stamps the cell it enters with the score, and
 * each step lowers the positive cells by one, so a higher score makes a longer body. start must
 * run first, since it stamps the first cell and sets the heading that step follows.
 */
#include "screens/demo/Snake.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Primitives.h"

using namespace s3d;

// Cell (3, 4) gives "34"; on the grid both parts are single digits, so no two cells share a name.
std::string Snake::cellName(std::int32_t x, std::int32_t y) { return std::to_string(x) + std::to_string(y); }

void Snake::placeFood(int x, int y) {
  if (!onGrid(x, y)) {
    log::warn("Snake: ({}, {}) is not on the grid; no food placed", x, y);
    return;
  }
  grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = -1;
}

void Snake::start() {
  transform().setPosition({static_cast<float>(snakeX), static_cast<float>(snakeY), 0});
  snakeTransform = transform();
  direction = {1, 0, 0};
  grid[static_cast<std::size_t>(snakeX)][static_cast<std::size_t>(snakeY)] = snakeScore;
}

void Snake::update() {
  // The step comes before the keys, so a key pressed in this frame turns the next step.
  if (Time::time() - lastMove > timeBetweenMoves) {
    if (!step()) return;
  }
  // The last key tested wins when several went down in one frame.
  if (Input::getKeyDown(Key::W)) {
    direction = {0, 1, 0};
    log::debug("Mouse Up");
  }
  if (Input::getKeyDown(Key::A)) {
    direction = {-1, 0, 0};
    log::debug("Mouse Left");
  }
  if (Input::getKeyDown(Key::S)) {
    direction = {0, -1, 0};
    log::debug("Mouse Down");
  }
  if (Input::getKeyDown(Key::D)) {
    direction = {1, 0, 0};
    log::debug("Mouse Right");
  }
}

bool Snake::step() {
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      std::int32_t& cell = grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      // Skips empty cells and food, whose -1 must not count down.
      if (cell <= 0) continue;
      cell -= 1;
      if (cell != 0) continue;
      // The cube is found by name alone, so creation below must use the same cellName.
      GameObject* segment = GameObject::find(cellName(i, j));
      log::debug("dest...{}_{}--{}", i, j, segment ? segment->name() : std::string("null"));
      if (segment) destroy(*segment);
    }
  }
  // The wait restarts from now, so a long frame causes one step, not several.
  lastMove = static_cast<float>(Time::time());
  GameObject& cube = createPrimitiveCube(cellName(snakeX, snakeY));
  cube.transform().setPosition({static_cast<float>(snakeX), static_cast<float>(snakeY), 0});

  if (direction.x == 1 || direction.x == -1) snakeX += static_cast<std::int32_t>(direction.x);
  if (direction.y == 1 || direction.y == -1) snakeY += static_cast<std::int32_t>(direction.y);
  // Tested before the grid is indexed, as -1 or 10 would lie outside the arrays.
  if (!onGrid(snakeX, snakeY)) {
    log::debug("Game over");
    return true;
  }
  std::int32_t& cell = grid[static_cast<std::size_t>(snakeX)][static_cast<std::size_t>(snakeY)];
  if (cell == -1) {
    // Raised before the cell is stamped below: eating at score 1 writes 2 into this cell.
    snakeScore += 1;
  } else if (cell != 0) {
    // The countdown ran first, so a cell that held 1 is already 0 and can be entered.
    log::debug("Snake touch its body");
    return false;
  }
  Transform& t = snakeTransform ? *snakeTransform : transform();
  t.setPosition(t.position() + direction);
  cell = snakeScore;
  return true;
}
