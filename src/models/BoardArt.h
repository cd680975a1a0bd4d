// The board as it is drawn: the slab's top as one picture (the boxes in two
// alternating colours with their numbers, the last box in gold with a star,
// the start square), the slab and its low rim, the ladders and the snakes,
// and the burst shown while a snake bites. Every builder takes plain
// geometry; the board scene passes its own.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Mesh.h"
#include "platform/render/Picture.h"

#include <memory>
#include <vector>

namespace models {

// How a box's number is moved from the middle of its box, and how much
// smaller it is drawn there.
struct NumberPlace {
  s3d::Vec2 shift{0, 0};  // along x and z
  float scale = 1;
  bool moved() const { return shift != s3d::Vec2(0) || scale != 1; }
  friend bool operator==(const NumberPlace&, const NumberPlace&) = default;
};

// The slab and where its squares are: one unit is one box, the top face is
// the plane y = 0.
struct BoardFace {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  float thickness = 0;
  s3d::Vec3 start{0, 0, 0};       // the start square's centre
  std::vector<s3d::Vec3> boxes;  // box 1 first; the last is the goal
  // Per box, where its number is painted instead, where a ladder would
  // cover it in the middle; none (or empty) leaves every one as it is.
  std::vector<NumberPlace> numberPlaces;
};

// The two box colours, cream for odd boxes and mint for even ones, so that
// neighbours differ in every direction; the last box is gold.
s3d::Vec4 boxColour(int box, int lastBox);
inline const s3d::Vec4 kNumberColour{0x3B / 255.0f, 0x3B / 255.0f, 0x3B / 255.0f, 1};
// The table the board stands on: a plain light wood.
inline const s3d::Vec4 kTableColour{0xC9 / 255.0f, 0xA6 / 255.0f, 0x6B / 255.0f, 1};

// The slab's top seen from above: +x to the right, +z up the picture.
struct BoardPicture {
  s3d::Picture image;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  // The pixel of a world point on the top face.
  int pixelX(float x) const;
  int pixelY(float z) const;
};
BoardPicture boardPicture(const BoardFace& face, int pixelsPerUnit);
// The slab's texture is painted at this many pixels a box.
inline constexpr int kPicturePixelsPerUnit = 96;

// Where a box's number is painted on the top face: the rectangle around
// its ink, in world x and z.
struct NumberArea {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};
NumberArea numberArea(const BoardFace& face, int box);

// The picture of the slab's top as a texture, painted when first drawn.
std::shared_ptr<const s3d::Texture> boardTexture(const BoardFace& face);
// The slab with its top face textured by the picture (uv across the top),
// in world space.
s3d::MeshData boardSlab(const BoardFace& face);
// A rim wall as drawn around the slab, in its collider's own axes: low, so
// the numbers stay in view.
s3d::MeshData boardRimWall(s3d::Vec3 colliderSize, float slabThickness, s3d::Vec4 color);
s3d::Mesh boardRimModel(s3d::Vec3 colliderSize, float slabThickness);

// A ladder from its foot to its top, and a snake along its centre line
// from its head (on the box a token lands on) to its tail; both lie on the
// board in world space. `index` picks the snake's colour. Where they lie is
// LinkRoutes.h's to choose, their models RoutedBoard.h's to make.
s3d::MeshData ladderMesh(s3d::Vec3 foot, s3d::Vec3 top, float halfWidth);
s3d::MeshData snakeMesh(const std::vector<s3d::Vec3>& line, int index);
// The snakes' colours, never two alike.
s3d::Vec4 snakeColour(int index);

// The table the board stands on: planks of a plain wood, their top at
// `top`, reaching `reach` from the centre along x and z.
s3d::MeshData tableMesh(s3d::Vec3 centre, s3d::Vec2 reach, float top);
s3d::Mesh tableModel(s3d::Vec3 centre, s3d::Vec2 reach, float top);

// The burst shown while a snake bites: a flash in a ring of spikes, white
// (the renderer's tint colours it).
s3d::MeshData biteBurst(s3d::Vec4 color);
s3d::Mesh biteBurstModel();

// The base a token stands on: a low puck a little wider than the figure,
// white with a light centre so its tint (the player's colour) reads from
// above around the figure's feet.
inline constexpr float kTokenBaseRadius = 0.23f;
s3d::MeshData tokenBase();
s3d::Mesh tokenBaseModel();

}  // namespace models
