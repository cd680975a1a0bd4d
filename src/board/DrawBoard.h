// A development aid: every frame, the outline of the 10 x 10 grid of unit
// cells as debug lines, which only the development view shows.
#pragma once

#include "platform/core/Script.h"

class DrawBoard : public s3d::Script {
 public:
  static constexpr float TILE_SIZE = 1.0f;

  explicit DrawBoard(s3d::GameObject& owner) : Script(owner) {}

  void drawBoard();

 protected:
  void update() override { drawBoard(); }
  // The lines are only for the development view.
  bool idle() const override { return true; }
};
