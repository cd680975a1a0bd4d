// The board's slab and its ladders' and snakes' models, routed together
// (see LinkRoutes.h) when the first of them is drawn, so that a run that
// never draws never routes: the links between the numbers, and the few
// numbers a straight ladder still crosses moved aside in their boxes.
#pragma once

#include "models/BoardArt.h"
#include "models/LinkRoutes.h"
#include "platform/render/Mesh.h"

#include <vector>

namespace models {

struct RoutedBoard {
  s3d::Mesh slab;                // its numbers where the routes leave them room
  std::vector<s3d::Mesh> links;  // one per link, in their order
};
// What a board is routed from: routeLinks' arguments.
struct BoardPlan {
  BoardFace face;
  std::vector<LinkEnds> links;
  s3d::Vec3 eye{0, 0, 0};
  std::vector<NumberArea> keepClear;
};
// The snakes take their colours in their order among the links. One
// plan is routed once for the whole process.
RoutedBoard routedBoard(const BoardPlan& plan);
// The face as its slab paints it, with its numbers' places: routes the
// board now, unless it was routed before.
BoardFace routedFace(const BoardPlan& plan);

}  // namespace models
