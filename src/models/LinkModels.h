// The ladders' and snakes' models of a board, routed together (see
// LinkRoutes.h) when the first of them is drawn, so that a run that never
// draws never routes; and the numbers a ladder still covers, drawn again
// on plates just above it.
#pragma once

#include "models/BoardArt.h"
#include "models/LinkRoutes.h"
#include "platform/render/Mesh.h"

#include <vector>

namespace models {

// Above a ladder's rails, below a token's figure.
inline constexpr float kLiftedNumberHeight = kLadderHeight + kLadderRailRadius + 0.015f;

struct LinkModels {
  std::vector<s3d::Mesh> links;  // one per link, in their order
  s3d::Mesh liftedNumbers;
};
// The snakes take their colours in their order among the links.
LinkModels linkModels(const BoardFace& face, const std::vector<LinkEnds>& links, s3d::Vec3 eye);

// Plates at `height` showing the boxes' numbers and a margin of their box
// around them, each placed so that the eye sees it over the painted number.
s3d::MeshData liftedNumbers(const BoardFace& face, const std::vector<int>& boxes, float height, s3d::Vec3 eye);

}  // namespace models
