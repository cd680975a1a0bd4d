#include "scenes/BoardSurface.h"

#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/BoardLayout.h"

#include <string>

using namespace s3d;

namespace scenes::board {
namespace {

void addWall(const char* name, Vec3 centre, Vec3 size) {
  GameObject& wall = createObject(name);
  wall.transform().setPosition(centre);
  wall.addComponent<BoxCollider>(size);
  wall.addComponent<MeshRenderer>("boardRim", Color{0.36f, 0.22f, 0.12f, 1});
}

}  // namespace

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
  // The renderer draws the hundred numbered tiles on it, box 1 at (1, 1).
  slab.addComponent<MeshRenderer>("snakesAndLaddersBoard", Color{0.93f, 0.86f, 0.66f, 1});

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
    const Vec3 foot = boardModel::positionOf(link.from);
    const Vec3 top = boardModel::positionOf(link.to);
    // The marker: a token carried here ends at its height, on the board.
    GameObject& marker = createObject(link.markerName);
    marker.transform().setPosition(top);

    const bool ladder = link.kind == boardRules::LinkKind::Ladder;
    GameObject& model = createObject(std::string(ladder ? "ladder model " : "snake model ") +
                                     std::to_string(link.from) + "-" + std::to_string(link.to));
    // Laid flat on the board from foot to top; the mesh spans one unit along
    // its local z, scaled to the length.
    const Vec3 lift(0, 0.02f, 0);
    model.transform().setPosition((foot + top) * 0.5f + lift);
    model.transform().lookAt(top + lift);
    model.transform().setLocalScale({1, 1, glm::length(top - foot)});
    model.addComponent<MeshRenderer>(ladder ? "ladder" : "snake",
                                     ladder ? Color{0.55f, 0.33f, 0.14f, 1} : Color{0.2f, 0.62f, 0.25f, 1});
    model.getComponent<MeshRenderer>()->setCastShadows(false);
  }
}

}  // namespace scenes::board
