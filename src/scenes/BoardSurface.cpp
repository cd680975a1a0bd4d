#include "scenes/BoardSurface.h"

#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "models/BoardArt.h"
#include "models/RoutedBoard.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/BoardLayout.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace s3d;

namespace scenes::board {
namespace {

void addWall(const char* name, Vec3 centre, Vec3 size) {
  GameObject& wall = createObject(name);
  wall.transform().setPosition(centre);
  wall.addComponent<BoxCollider>(size);
  // Drawn lower than it stands, in the rim's own brown.
  wall.addComponent<MeshRenderer>(models::boardRimModel(size, kBoardThickness));
}

models::BoardFace boardFace() {
  models::BoardFace face;
  face.minX = kBoardMinX;
  face.maxX = kBoardMaxX;
  face.minZ = kBoardMinZ;
  face.maxZ = kBoardMaxZ;
  face.thickness = kBoardThickness;
  face.start = boardModel::positionOf(0);
  for (int box = 1; box <= boardModel::kLastBox; ++box) face.boxes.push_back(boardModel::positionOf(box));
  return face;
}

// The links in box order (the snakes' colours follow it).
std::vector<boardRules::Link> linksInBoxOrder() {
  std::vector<boardRules::Link> links(boardRules::links().begin(), boardRules::links().end());
  std::sort(links.begin(), links.end(), [](const auto& x, const auto& y) { return x.from < y.from; });
  return links;
}

// The slab and the links' models, routed together from the links the
// board plays by (in box order, which the snakes' colours follow).
std::vector<models::LinkEnds> linkEnds() {
  std::vector<models::LinkEnds> ends;
  for (const boardRules::Link& link : linksInBoxOrder()) {
    ends.push_back({boardModel::positionOf(link.from), boardModel::positionOf(link.to),
                    link.kind == boardRules::LinkKind::Ladder});
  }
  return ends;
}

models::RoutedBoard routed() { return models::routedBoard(boardPlan()); }

}  // namespace

models::BoardPlan boardPlan() {
  // Where the die rests between throws stays clear of numbers too.
  const Vec3 die = dieHome();
  const float half = boardDie().size / 2 + 0.05f;
  return {boardFace(), linkEnds(), overviewEye(), {{die.x - half, die.x + half, die.z - half, die.z + half}}};
}

Mesh boardSlabMesh() { return routed().slab; }


GameObject& buildBoardSlab() {
  const float width = kBoardMaxX - kBoardMinX;
  const float depth = kBoardMaxZ - kBoardMinZ;
  const Vec3 centre = boardCentre();

  GameObject& slab = createObject("board");
  slab.setLayer(Layers::nameToLayer("BoardLayer"));
  slab.transform().setPosition({centre.x, -kBoardThickness / 2, centre.z});
  auto& collider = slab.addComponent<BoxCollider>(Vec3(width, kBoardThickness, depth));
  collider.setBounciness(kBoardBounciness);
  collider.setFriction(kBoardFriction);
  // The hundred numbered tiles on its top, box 1 at (1, 1); the picture
  // colours it, and it is drawn in world space from the slab's own bounds.
  GameObject& top = createObject("board picture", &slab.transform());
  top.transform().setPosition({0, 0, 0});
  auto& picture = top.addComponent<MeshRenderer>(boardSlabMesh());
  picture.setCastShadows(false);

  // The table it stands on, under the slab's bottom.
  GameObject& table = createObject("table");
  auto& wood = table.addComponent<MeshRenderer>(
      models::tableModel(Vec3(centre.x, 0, centre.z), Vec2(kTableReachX, kTableReachZ), -kBoardThickness));
  wood.setCastShadows(false);
  // The board's rim throws its shadow inward, onto the board: none reaches
  // the table far enough to be seen, and the table fills most of the view.
  wood.setReceiveShadows(false);

  const float wallY = kRimHeight / 2 - kBoardThickness;
  const float wallHeight = kRimHeight + kBoardThickness;
  const float t = kRimThickness;
  addWall("boardRimWest", {kBoardMinX - t / 2, wallY, centre.z}, {t, wallHeight, depth + 2 * t});
  addWall("boardRimEast", {kBoardMaxX + t / 2, wallY, centre.z}, {t, wallHeight, depth + 2 * t});
  addWall("boardRimSouth", {centre.x, wallY, kBoardMinZ - t / 2}, {width, wallHeight, t});
  addWall("boardRimNorth", {centre.x, wallY, kBoardMaxZ + t / 2}, {width, wallHeight, t});
  return slab;
}

void buildLaddersAndSnakes() {
  for (const boardRules::Link& link : boardRules::links()) {
    // The marker: a token carried here ends at its height, on the board.
    GameObject& marker = createObject(link.markerName);
    marker.transform().setPosition(boardModel::positionOf(link.to));
  }
  // The models, read once from the links the board plays by; their meshes
  // lie on the board in world space.
  const std::vector<boardRules::Link> links = linksInBoxOrder();
  const models::RoutedBoard drawn = routed();
  for (std::size_t i = 0; i < links.size(); ++i) {
    const bool ladder = links[i].kind == boardRules::LinkKind::Ladder;
    GameObject& model = createObject(fmt::format("{} model {}-{}", ladder ? "ladder" : "snake", links[i].from, links[i].to));
    model.addComponent<MeshRenderer>(drawn.links[i]);
  }
}

}  // namespace scenes::board
