#include "scenes/BoardSurface.h"

#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "models/BoardArt.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/BoardLayout.h"

#include <charconv>
#include <string>
#include <vector>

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

struct DrawnLink {
  int from = 0;
  int to = 0;
  bool ladder = false;
};

// The links to draw, in box order (the snakes' colours follow it): each
// filled cell of the game's table, leading to the box of the marker of the
// same name, or else to the number after the entry's last '_'. Entries
// that say neither ladder nor snake, or lead nowhere, are logged and left out.
std::vector<DrawnLink> linksToDraw() {
  // The table is filled when the game starts, after the scene is built;
  // filling it is idempotent, so it is filled here to be read now.
  GameConfi::initGame();
  std::vector<DrawnLink> links;
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const std::string entry = GameConfi::checkForLadderOrSnake(boardModel::columnOf(box), boardModel::rowOf(box));
    if (entry.empty()) continue;
    DrawnLink link;
    link.from = box;
    link.ladder = entry.starts_with("ladder");
    if (!link.ladder && !entry.starts_with("snake")) {
      log::warn("board drawing: the table's entry \"{}\" at box {} is neither a ladder nor a snake", entry, box);
      continue;
    }
    int to = 0;
    if (const GameObject* marker = GameObject::find(entry)) {
      to = boardModel::boxAt(marker->transform().position());
    } else if (const auto underscore = entry.rfind('_'); underscore != std::string::npos) {
      const std::string digits = entry.substr(underscore + 1);
      const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), to);
      if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) to = 0;
    }
    if (to < 1 || to > boardModel::kLastBox || to == box) {
      log::warn("board drawing: the table's entry \"{}\" at box {} leads to no box", entry, box);
      continue;
    }
    link.to = to;
    links.push_back(link);
  }
  return links;
}

}  // namespace

Mesh boardSlabMesh() { return models::boardSlabModel(boardFace()); }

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
    // The marker: a token carried here ends at its height, on the board.
    GameObject& marker = createObject(c.entry);
    marker.transform().setPosition(boardModel::positionOf(c.to));
  }
  // The models, read once from the links the board plays by; their meshes
  // lie on the board in world space.
  int snakes = 0;
  for (const DrawnLink& link : linksToDraw()) {
    const Vec3 from = boardModel::positionOf(link.from);
    const Vec3 to = boardModel::positionOf(link.to);
    GameObject& model = createObject(fmt::format("{} model {}-{}", link.ladder ? "ladder" : "snake", link.from, link.to));
    model.addComponent<MeshRenderer>(link.ladder ? models::ladderModel(from, to) : models::snakeModel(from, to, snakes++));
  }
}

}  // namespace scenes::board
