#include "scenes/BoardSurface.h"

#include "board/BoardModel.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/BoardLayout.h"

#include <string>

using namespace s3d;

namespace scenes::board {
namespace {

struct Carrier {
  const char* entry;  // also the marker's name
  int from;
  int to;
};

// Ladders first, then snakes; the marker of each stands on its to-box.
constexpr Carrier kCarriers[] = {
    {"ladder1_38", 1, 38},   {"ladder4_14", 4, 14},   {"ladder9_31", 9, 31},   {"ladder21_42", 21, 42},
    {"ladder28_84", 28, 84}, {"ladder51_67", 51, 67}, {"ladder72_91", 72, 91}, {"ladder80_99", 80, 99},
    {"snake17_7", 17, 7},    {"snake54_34", 54, 34},  {"snake64_60", 64, 60},  {"snake62_18", 62, 18},
    {"snake87_36", 87, 36},  {"snake95_75", 95, 75},  {"snake93_73", 93, 73},  {"snake98_79", 98, 79},
};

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
  for (const Carrier& c : kCarriers) {
    const Vec3 foot = boardModel::positionOf(c.from);
    const Vec3 top = boardModel::positionOf(c.to);
    // The marker: a token carried here ends at its height, on the board.
    GameObject& marker = createObject(c.entry);
    marker.transform().setPosition(top);

    const bool ladder = std::string(c.entry).starts_with("ladder");
    GameObject& model = createObject(std::string(ladder ? "ladder model " : "snake model ") + std::to_string(c.from) +
                                     "-" + std::to_string(c.to));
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
