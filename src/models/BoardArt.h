// The board as it is drawn: the slab's top as one picture (the boxes in two
// alternating colours with their numbers, the last box in gold with a star,
// the start square), the slab and its low rim, the ladders and the snakes,
// and the burst shown while a snake bites. Every builder takes plain
// geometry; the board scene passes its own.
#pragma once

#include "platform/math/Types.h"
#include "platform/render/Mesh.h"
#include "platform/render/Picture.h"

#include <vector>

namespace models {

// The slab and where its squares are: one unit is one box, the top face is
// the plane y = 0.
struct BoardFace {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  float thickness = 0;
  s3d::Vec3 start{0, 0, 0};       // the start square's centre
  std::vector<s3d::Vec3> boxes;  // box 1 first; the last is the goal
};

// The two box colours, cream for odd boxes and mint for even ones, so that
// neighbours differ in every direction; the last box is gold.
s3d::Vec4 boxColour(int box, int lastBox);
inline const s3d::Vec4 kNumberColour{0x3B / 255.0f, 0x3B / 255.0f, 0x3B / 255.0f, 1};

// The slab's top seen from above: +x to the right, +z up the picture.
struct BoardPicture {
  s3d::Picture image;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  // The pixel of a world point on the top face.
  int pixelX(float x) const;
  int pixelY(float z) const;
};
BoardPicture boardPicture(const BoardFace& face, int pixelsPerUnit);

// The slab with its top face textured by the picture (uv across the top),
// in world space.
s3d::MeshData boardSlab(const BoardFace& face);
s3d::Mesh boardSlabModel(const BoardFace& face);
// A rim wall as drawn around the slab, in its collider's own axes: low, so
// the numbers stay in view.
s3d::MeshData boardRimWall(s3d::Vec3 colliderSize, float slabThickness, s3d::Vec4 color);
s3d::Mesh boardRimModel(s3d::Vec3 colliderSize, float slabThickness);

// A ladder from the centre of its foot box to that of its top box, and a
// snake from its head's box (where a token lands) to its tail's; both lie
// on the board in world space. `index` picks the snake's colour.
s3d::MeshData ladderMesh(s3d::Vec3 footBox, s3d::Vec3 topBox);
s3d::Mesh ladderModel(s3d::Vec3 footBox, s3d::Vec3 topBox);
s3d::MeshData snakeMesh(s3d::Vec3 headBox, s3d::Vec3 tailBox, int index);
s3d::Mesh snakeModel(s3d::Vec3 headBox, s3d::Vec3 tailBox, int index);
// The head's centre of a snake, for the bite effect.
s3d::Vec3 snakeHead(s3d::Vec3 headBox, s3d::Vec3 tailBox);
// The snakes' colours, never two alike.
s3d::Vec4 snakeColour(int index);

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
