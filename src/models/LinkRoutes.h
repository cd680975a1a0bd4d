// Where the ladders and snakes lie on the board. Each link's line is chosen
// among many (its ends anywhere in their boxes, a snake's sway to either
// side in one to three bends) so that, seen from the overview's eye, none
// covers a box's number and no snake lies along another link. A ladder is
// straight and cannot always pass between the numbers: the few it still
// crosses are moved aside in their boxes, out from under it.
#pragma once

#include "models/BoardArt.h"
#include "platform/math/Types.h"

#include <vector>

namespace models {

// The shapes' measures the routes keep clear of the numbers; the meshes
// are built from them.
inline constexpr float kLadderHalfWidth = 0.15f;  // centre line to a rail's axis, at most
inline constexpr float kLadderRailRadius = 0.04f;
inline constexpr float kLadderRungRadius = 0.03f;
inline constexpr float kLadderHeight = 0.06f;  // the rails' axes above the boxes
inline constexpr float kSnakeHeadRadius = 0.15f;
inline constexpr float kSnakeHeadHeight = 0.12f;
inline constexpr float kSnakeTongueLength = 0.3f;  // from the head's centre
// A snake's body radius at t (0 at the head, 1 at the tail): wider behind
// the head, tapering to the tail.
float snakeRadius(float t);

// One link as the game plays it: the centres of the box a token lands on
// and of the box it is carried to.
struct LinkEnds {
  s3d::Vec3 from{0, 0, 0};
  s3d::Vec3 to{0, 0, 0};
  bool ladder = false;
};

struct LinkRoute {
  bool ladder = false;
  // On the board (y = 0): a ladder's foot and top; a snake's centre line
  // from its head to its tail's tip, densely sampled.
  std::vector<s3d::Vec3> line;
  float halfWidth = kLadderHalfWidth;  // a ladder's, centre line to a rail's axis
};

struct BoardRoutes {
  std::vector<LinkRoute> links;  // in the links' order
  // Per box, where its number moves in its box, out from under a ladder,
  // smaller where it must (BoardFace::numberPlaces).
  std::vector<NumberPlace> numberPlaces;
  // The boxes whose numbers a link covers all the same: none on the
  // game's board.
  std::vector<int> covered;
};

// The ladders are laid first, then the numbers they cover moved aside,
// then each snake keeps clear of the numbers and of the links laid before
// it. The same input gives the same routes.
// `keepClear` names places on the board a number must not move to (where
// the die rests, say).
BoardRoutes routeLinks(const BoardFace& face, const std::vector<LinkEnds>& links, s3d::Vec3 eye,
                       const std::vector<NumberArea>& keepClear = {});

// Where a point above the board shows on it from the eye, on the board
// plane, and how much larger a length at that height shows.
s3d::Vec2 seenOnBoard(s3d::Vec3 point, s3d::Vec3 eye);
float seenScale(float height, s3d::Vec3 eye);

}  // namespace models
