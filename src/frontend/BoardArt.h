// The board as the window draws it: the slab's top as one picture (the
// hundred boxes in two alternating colours with their numbers, laid out back
// and forth as the board table says, box 100 in gold with a star, the start
// square), the slab and its low rim, and the ladders and snakes read from
// the game's table of ladders and snakes.
#pragma once

#include "frontend/Image.h"
#include "frontend/Mesh.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {


// The two box colours, cream for odd boxes and mint for even ones, so that
// neighbours differ in every direction; box 100 is gold.
s3d::Vec4 boxColour(int box);
inline const s3d::Vec4 kNumberColour{0x3B / 255.0f, 0x3B / 255.0f, 0x3B / 255.0f, 1};

// The slab's top seen from above: +x to the right, +z up the picture.
struct BoardPicture {
  Image image;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  // The pixel of a world point on the top face.
  int pixelX(float x) const;
  int pixelY(float z) const;
};
BoardPicture boardPicture(int pixelsPerUnit);

// The slab with its top face textured by the picture (uv across the top).
Mesh boardSlab();
// The rim drawn around the slab: low, so the numbers stay in view.
Mesh boardRimWall(s3d::Vec3 colliderSize, s3d::Vec4 color);

// A ladder or snake of the table: from the box a token lands on to the box
// it is carried to.
struct BoardLink {
  std::string entry;  // the table's entry, also its marker's name
  int from = 0;
  int to = 0;
  bool ladder = false;
  friend bool operator==(const BoardLink&, const BoardLink&) = default;
};
// Every filled cell of the table, in cell order. The box a link leads to is
// that of the marker object of the same name when `markerBox` finds one,
// otherwise the number after the entry's last '_'. Entries that say neither
// ladder nor snake, or lead nowhere, are logged and left out.
std::vector<BoardLink> linksFromTable(const std::function<std::optional<int>(const std::string&)>& markerBox = {});

// World-space meshes lying on the board; `index` picks the snake's colour.
Mesh ladderMesh(const BoardLink& link);
Mesh snakeMesh(const BoardLink& link, int index);
// The head's centre of a snake, for the bite effect.
s3d::Vec3 snakeHead(const BoardLink& link);
// The snakes' colours, never two alike.
s3d::Vec4 snakeColour(int index);

}  // namespace frontend
