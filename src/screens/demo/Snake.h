// A prototype of the classic snake game on a 10 × 10 grid in the x-y
// plane. A cell holds 0 when empty and, where the body lies, the number of
// steps that segment will still stay; every 0.25 s of game time the snake
// steps once, leaving a cube where its head was. The keys w, a, s and d
// turn it.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/math/Types.h"

#include <array>
#include <cstdint>
#include <string>

class Snake : public s3d::Script {
 public:
  static constexpr int kGridSize = 10;
  using Grid = std::array<std::array<std::int32_t, kGridSize>, kGridSize>;

  explicit Snake(s3d::GameObject& owner) : s3d::Script(owner) {}

  // Read-only views for the development scene and tests.
  const Grid& cells() const { return grid; }
  std::int32_t headX() const { return snakeX; }
  std::int32_t headY() const { return snakeY; }
  std::int32_t score() const { return snakeScore; }
  s3d::Vec3 heading() const { return direction; }
  // Puts food (-1) in a cell; nothing else in the game does.
  void placeFood(int x, int y);

  // The name of the cube left on a cell: the digits of x, then those of y.
  static std::string cellName(std::int32_t x, std::int32_t y);

 protected:
  void start() override;
  void update() override;

 private:
  // One step; false when the head ran into the body (the frame ends there).
  bool step();
  static bool onGrid(std::int32_t x, std::int32_t y) { return x >= 0 && x < kGridSize && y >= 0 && y < kGridSize; }

  s3d::Ref<s3d::Transform> snakeTransform;
  float lastMove = 0;
  float timeBetweenMoves = 0.25f;
  s3d::Vec3 direction{0, 0, 0};
  std::int32_t snakeScore = 1;
  std::int32_t snakeX = 0;
  std::int32_t snakeY = 4;
  Grid grid{};
};
