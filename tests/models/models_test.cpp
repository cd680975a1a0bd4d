// The game's models as data, without a window: the board's picture, the
// ladders and snakes between their boxes, the die's pips against its face
// markers, and the characters and their motions.
#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "board/BoardRules.h"
#include "models/BoardArt.h"
#include "models/RoutedBoard.h"
#include "models/Characters.h"
#include "models/DieModel.h"
#include "platform/anim/Animator.h"
#include "platform/render/Figure.h"
#include "platform/render/Shapes.h"
#include "scenes/BoardLayout.h"
#include "scenes/BoardSurface.h"
#include "scenes/SelectionStage.h"
#include "support/EngineTest.h"
#include "MeshChecks.h"
#include "platform/core/GameObject.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

using namespace models;
using namespace s3d;

namespace {

// The board scene's own face: its slab and every box's centre.
BoardFace face() {
  namespace layout = scenes::board;
  BoardFace f{layout::kBoardMinX, layout::kBoardMaxX, layout::kBoardMinZ, layout::kBoardMaxZ, layout::kBoardThickness,
              boardModel::positionOf(0), {}, {}};
  for (int box = 1; box <= boardModel::kLastBox; ++box) f.boxes.push_back(boardModel::positionOf(box));
  return f;
}

bool near(Vec4 a, Vec4 b, float tolerance = 0.02f) {
  return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
}

// The pips of a die mesh: dark vertices grouped by the face they lie on
// and by the pip (disc) they belong to.
std::map<int, int> pipsPerFace(const MeshData& die, const std::vector<DieFace>& faces, float size) {
  std::map<int, int> counts;
  for (const DieFace& f : faces) {
    std::set<std::tuple<int, int, int>> centres;
    for (const Vertex& v : die.vertices) {
      if (!near(v.color, kPipColour)) continue;
      if (glm::length(v.normal - f.normal) > 1e-3f) continue;  // not on this face
      // Pip centres sit on a grid of 0.26 of the edge, and each disc is
      // smaller than half a step: every vertex of a pip rounds to its centre.
      const Vec3 across = v.position - f.normal * glm::dot(v.position, f.normal);
      const Vec3 cell = glm::round(across / (size * 0.26f));
      centres.insert({static_cast<int>(cell.x), static_cast<int>(cell.y), static_cast<int>(cell.z)});
    }
    counts[f.value] = static_cast<int>(centres.size());
  }
  return counts;
}

}  // namespace

TEST(PipLayout, EachValueHasThatManyPipsInsideTheFace) {
  for (int value = 1; value <= 6; ++value) {
    const auto pips = pipLayout(value);
    EXPECT_EQ(static_cast<int>(pips.size()), value);
    for (const auto& p : pips) EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 1.0f);
  }
  EXPECT_TRUE(pipLayout(0).empty());
  EXPECT_TRUE(pipLayout(7).empty());
}

TEST(DieMesh, PipsSitOnTheFacesTheMarkersName) {
  // The board die's markers, and a die whose markers were swapped about:
  // the mesh must follow the markers, not a fixed layout.
  const std::vector<std::vector<DieFace>> dice = {
      {{5, {0, 1, 0}}, {2, {0, -1, 0}}, {4, {0, 0, -1}}, {3, {0, 0, 1}}, {6, {1, 0, 0}}, {1, {-1, 0, 0}}},
      {{1, {0, 1, 0}}, {6, {0, -1, 0}}, {2, {0, 0, -1}}, {5, {0, 0, 1}}, {3, {1, 0, 0}}, {4, {-1, 0, 0}}},
  };
  for (const auto& faces : dice) {
    const float size = 0.5f;
    const MeshData die = dieMesh(size, faces);
    const auto counts = pipsPerFace(die, faces, size);
    for (const DieFace& f : faces) EXPECT_EQ(counts.at(f.value), f.value) << "face " << f.value;
    const Bounds b = die.bounds();
    // Pips stand a hair proud of the faces; the die keeps its size.
    EXPECT_NEAR(b.size().x, size, size * 0.02f);
    EXPECT_NEAR(b.size().y, size, size * 0.02f);
  }
}

TEST(BoardPicture, BoxesAlternateAndCarryTheirNumbers) {
  const int ppu = 32;
  const BoardPicture p = boardPicture(face(), ppu);
  ASSERT_GT(p.image.width, 0);
  for (int box = 1; box <= 100; ++box) {
    const Vec3 c = boardModel::positionOf(box);
    // A corner of the box (inside the bevel) shows its own colour.
    const Vec4 corner = p.image.at(p.pixelX(c.x - 0.4f), p.pixelY(c.z + 0.4f));
    EXPECT_TRUE(near(corner, boxColour(box, 100), 0.05f)) << "box " << box;
    // Its neighbours along the row and the column have the other colour.
    if (boardModel::columnOf(box) < 10 && box != 99) {
      const int right = boardModel::boxAt(c + Vec3(1, 0, 0));
      EXPECT_NE(boxColour(box, 100) == boxColour(right, 100), true) << box << " and " << right;
    }
    // The number is drawn: dark pixels in the middle band of the box.
    int dark = 0;
    for (int y = p.pixelY(c.z + 0.3f); y < p.pixelY(c.z - 0.3f); ++y)
      for (int x = p.pixelX(c.x - 0.4f); x < p.pixelX(c.x + 0.4f); ++x) dark += p.image.at(x, y).x < 0.4f ? 1 : 0;
    EXPECT_GT(dark, ppu / 3) << "no number on box " << box;
  }
  // Box 100 is gold under its centre (the number sits below the star).
  const Vec3 last = boardModel::positionOf(100);
  EXPECT_TRUE(near(p.image.at(p.pixelX(last.x), p.pixelY(last.z)), boxColour(100, 100), 0.06f));
  // The start square is a white disc.
  const Vec3 start = boardModel::positionOf(0);
  const Vec4 disc = p.image.at(p.pixelX(start.x), p.pixelY(start.z) + ppu * 3 / 10);  // below its label
  EXPECT_GT(disc.x, 0.95f);
  EXPECT_GT(disc.z, 0.95f);
}

TEST(BoardPicture, ANumbersAreaHoldsItsInk) {
  // The area the links keep clear of is where the number's dark pixels are
  // painted, for one and two digits and the last box's, below its star.
  // Moved aside, a number's area follows it.
  BoardFace f = face();
  f.numberPlaces.assign(100, NumberPlace{});
  f.numberPlaces[46] = {{0.2f, -0.25f}, 1};
  f.numberPlaces[90] = {{0, 0.1f}, 0.7f};
  f.numberPlaces[99] = {{-0.1f, 0}, 1};
  const int ppu = kPicturePixelsPerUnit;
  const BoardPicture p = boardPicture(f, ppu);
  for (int box : {1, 9, 10, 47, 91, 100}) {
    const NumberArea a = numberArea(f, box);
    const Vec3 c = boardModel::positionOf(box);
    int x0 = p.image.width, x1 = -1, y0 = p.image.height, y1 = -1;
    for (int y = p.pixelY(c.z + 0.5f); y < p.pixelY(c.z - 0.5f); ++y)
      for (int x = p.pixelX(c.x - 0.5f); x < p.pixelX(c.x + 0.5f); ++x) {
        if (!near(p.image.at(x, y), kNumberColour, 0.15f)) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
    ASSERT_GE(x1, 0) << "no number on box " << box;
    // It holds every dark pixel, and the glyphs' faint edges around them.
    const float pixel = 1.0f / ppu;
    const NumberArea ink{p.minX + x0 * pixel, p.minX + x1 * pixel, p.maxZ - y1 * pixel, p.maxZ - y0 * pixel};
    SCOPED_TRACE("box " + std::to_string(box));
    EXPECT_LE(a.minX, ink.minX + 1e-4f);
    EXPECT_GE(a.maxX, ink.maxX - 1e-4f);
    EXPECT_LE(a.minZ, ink.minZ + 1e-4f);
    EXPECT_GE(a.maxZ, ink.maxZ - 1e-4f);
    EXPECT_GT(a.minX, ink.minX - 4 * pixel);
    EXPECT_LT(a.maxX, ink.maxX + 4 * pixel);
    EXPECT_GT(a.minZ, ink.minZ - 4 * pixel);
    EXPECT_LT(a.maxZ, ink.maxZ + 4 * pixel);
  }
}

// The board's own links, as the scene lays them, in box order.
std::vector<LinkEnds> sceneLinks() {
  std::vector<boardRules::Link> links(boardRules::links().begin(), boardRules::links().end());
  std::sort(links.begin(), links.end(), [](const auto& x, const auto& y) { return x.from < y.from; });
  std::vector<LinkEnds> out;
  for (const auto& l : links) {
    out.push_back({boardModel::positionOf(l.from), boardModel::positionOf(l.to), l.kind == boardRules::LinkKind::Ladder});
  }
  return out;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

Vec2 flat(Vec3 v) { return {v.x, v.z}; }

class LinkRoutesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As the board scene lays them.
    plan = scenes::board::boardPlan();
    links = plan.links;
    board = routeLinks(plan.face, links, plan.eye, plan.keepClear);
    routes = board.links;
    moved = plan.face;
    moved.numberPlaces = board.numberPlaces;
  }
  static inline BoardPlan plan;
  static inline std::vector<LinkEnds> links;
  static inline BoardRoutes board;
  static inline std::vector<LinkRoute> routes;
  static inline BoardFace moved;  // the face with the numbers where the routes put them
};

TEST_F(LinkRoutesTest, EachLinkRunsFromItsBoxToItsBox) {
  ASSERT_EQ(routes.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    const LinkRoute& r = routes[i];
    SCOPED_TRACE(fmt::format("link from {},{}", links[i].from.x, links[i].from.z));
    EXPECT_EQ(r.ladder, links[i].ladder);
    ASSERT_GE(r.line.size(), r.ladder ? 2u : 3u);
    if (r.ladder) {
      EXPECT_EQ(r.line.size(), 2u) << "a ladder is straight";
    }
    // Its ends stand inside their boxes, where a token is carried from and to.
    for (const auto& [end, box] : {std::pair{r.line.front(), links[i].from}, std::pair{r.line.back(), links[i].to}}) {
      EXPECT_LE(std::abs(end.x - box.x), 0.35f + 1e-4f);
      EXPECT_LE(std::abs(end.z - box.z), 0.35f + 1e-4f);
      EXPECT_NEAR(end.y, 0, 1e-5f);
    }
  }
  EXPECT_TRUE(board.covered.empty()) << "a number is covered, the first " << board.covered.front();
  // Routed again, the board looks the same: the models are cached by input.
  const BoardRoutes again = routeLinks(plan.face, links, plan.eye, plan.keepClear);
  for (std::size_t i = 0; i < routes.size(); ++i) EXPECT_EQ(again.links[i].line, routes[i].line) << i;
  EXPECT_EQ(again.numberPlaces, board.numberPlaces);
}

TEST_F(LinkRoutesTest, AMovedNumberStaysInsideItsBox) {
  ASSERT_EQ(board.numberPlaces.size(), 100u);
  int moves = 0;
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const Vec3 c = boardModel::positionOf(box);
    const NumberArea a = numberArea(moved, box);
    const NumberPlace& place = board.numberPlaces[static_cast<std::size_t>(box - 1)];
    moves += place.moved() ? 1 : 0;
    EXPECT_GE(place.scale, 0.7f) << "box " << box << "'s number is too small to read in a small window";
    EXPECT_GT(a.minX, c.x - 0.5f) << box;
    EXPECT_LT(a.maxX, c.x + 0.5f) << box;
    EXPECT_GT(a.minZ, c.z - 0.5f) << box;
    EXPECT_LT(a.maxZ, c.z + 0.5f) << box;
  }
  // Most numbers stand in the middle of their box, as the board's do.
  EXPECT_LT(moves, 20);
}

TEST_F(LinkRoutesTest, NoSnakeLiesAlongAnotherLink) {
  // A snake may cross a ladder or another snake, at most for a stretch of
  // about their widths; the snake from 17 once lay along the ladder from 4.
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (routes[i].ladder) continue;
    const std::vector<Vec3>& line = routes[i].line;
    for (std::size_t j = 0; j < routes.size(); ++j) {
      if (j == i) continue;
      const std::vector<Vec3>& other = routes[j].line;
      const float reach = routes[j].ladder ? routes[j].halfWidth + kLadderRailRadius : snakeRadius(0.1f);
      float along = 0;
      for (std::size_t k = 1; k < line.size(); ++k) {
        float nearest = std::numeric_limits<float>::max();
        for (std::size_t m = 1; m < other.size(); ++m) {
          nearest = std::min(nearest, distanceToSegment(flat(line[k]), flat(other[m - 1]), flat(other[m])));
        }
        const float t = static_cast<float>(k) / static_cast<float>(line.size() - 1);
        if (nearest < reach + snakeRadius(t)) along += glm::length(line[k] - line[k - 1]);
      }
      EXPECT_LT(along, 1.0f) << fmt::format("the snake from {},{} lies {:.2f} units along the link from {},{}",
                                            links[i].from.x, links[i].from.z, along, links[j].from.x, links[j].from.z);
    }
  }
}

TEST_F(LinkRoutesTest, NoNumberMovesIntoAPlaceKeptClear) {
  // Where the die waits, in the middle of the board among moved numbers.
  ASSERT_FALSE(plan.keepClear.empty());
  for (const NumberArea& clear : plan.keepClear) {
    for (int box = 1; box <= boardModel::kLastBox; ++box) {
      if (!board.numberPlaces[static_cast<std::size_t>(box - 1)].moved()) continue;
      const NumberArea a = numberArea(moved, box);
      EXPECT_FALSE(a.maxX > clear.minX && a.minX < clear.maxX && a.maxZ > clear.minZ && a.minZ < clear.maxZ) << box;
    }
  }
}

TEST_F(LinkRoutesTest, FromTheOverviewNoModelShowsOverANumber) {
  const Vec3 eye = scenes::board::overviewEye();
  const RoutedBoard drawn = routedBoard(plan);
  ASSERT_EQ(drawn.links.size(), links.size());
  std::vector<NumberArea> areas;
  for (int box = 1; box <= boardModel::kLastBox; ++box) areas.push_back(numberArea(moved, box));
  for (std::size_t i = 0; i < links.size(); ++i) {
    std::set<int> shownOver;
    for (const Vertex& v : drawn.links[i].data().vertices) {
      const Vec2 seen = seenOnBoard(v.position, eye);
      for (int box = 1; box <= boardModel::kLastBox; ++box) {
        const NumberArea& a = areas[static_cast<std::size_t>(box - 1)];
        if (seen.x > a.minX && seen.x < a.maxX && seen.y > a.minZ && seen.y < a.maxZ) shownOver.insert(box);
      }
    }
    for (int box : shownOver) {
      ADD_FAILURE() << fmt::format("the link from {},{} shows over number {}", links[i].from.x, links[i].from.z, box);
    }
  }
  // The slab paints the numbers where the routes moved them.
  const MeshData slab = drawn.slab.data();
  ASSERT_TRUE(slab.texture);
  EXPECT_EQ(slab.texture->key, boardTexture(moved)->key);
}

TEST(BoardLinks, SnakesNeverShareAColour) {
  std::set<std::tuple<float, float, float>> colours;
  for (int i = 0; i < 8; ++i) colours.insert({snakeColour(i).x, snakeColour(i).y, snakeColour(i).z});
  EXPECT_EQ(colours.size(), 8u);
}

TEST(BoardTable, PlanksOfOneWoodUnderTheWholeView) {
  const MeshData table = tableMesh({5.5f, 0, 5.5f}, {16, 10}, -0.5f);
  ASSERT_FALSE(table.vertices.empty());
  const Bounds b = table.bounds();
  EXPECT_NEAR(b.min.x, 5.5f - 16, 1e-4f);
  EXPECT_NEAR(b.max.z, 5.5f + 10, 1e-4f);
  EXPECT_NEAR(b.max.y, -0.5f, 1e-5f) << "its top under the slab";
  for (const Vertex& v : table.vertices) {
    EXPECT_GT(v.normal.y, 0.99f);
    EXPECT_TRUE(near(v.color, kTableColour, 0.25f));
  }
}

TEST(Characters, EightDistinctFiguresOfATokensSize) {
  std::set<std::size_t> shapes;
  for (const std::string& name : characterNames()) {
    const std::shared_ptr<const Figure> f = figureOf(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_GT(f->height, 0.25f) << name;
    EXPECT_LT(f->height, 0.9f) << name;
    std::size_t vertices = 0;
    for (const Mesh& part : f->parts) vertices += part.data().vertices.size();
    shapes.insert(vertices);
  }
  EXPECT_EQ(shapes.size(), 8u);
  EXPECT_EQ(figureOf("Dragon"), nullptr);
  // Eight legs on the spider, four on the horse.
  auto legs = [](const char* name, JointRole role) {
    int n = 0;
    for (const Joint& j : figureOf(name)->joints) n += j.role == role ? 1 : 0;
    return n;
  };
  EXPECT_EQ(legs("Spider", JointRole::SpiderLeg), 8);
  EXPECT_EQ(legs("Horse", JointRole::FrontLeg) + legs("Horse", JointRole::BackLeg), 4);
}

TEST(Characters, TheSelectionsKnowHowTallEachFigureStands) {
  // The online selection hangs each side's name label over a model's head
  // by these heights.
  for (int c = 0; c < GameConfi::kCharacterCount; ++c) {
    const auto character = static_cast<GameConfi::GameChars>(c);
    const std::shared_ptr<const Figure> f = figureOf(gameCharName(character));
    ASSERT_NE(f, nullptr) << gameCharName(character);
    EXPECT_NEAR(scenes::figureHeight(character), f->height, 0.02f) << gameCharName(character);
  }
}

TEST(Characters, EachMotionPosesDifferently) {
  const Figure& knight = *figureOf("KnighChar");
  const Motion motions[] = {Motion::Idle, Motion::Walk, Motion::Run, Motion::CrippledWalk, Motion::Dance, Motion::Jump};
  std::vector<std::vector<s3d::Mat4>> poses;
  for (Motion m : motions) poses.push_back(poseFigure(knight, {m, 0.3f, 0.3f, 1, false}));
  for (std::size_t a = 0; a < poses.size(); ++a) {
    for (std::size_t b = a + 1; b < poses.size(); ++b) {
      float difference = 0;
      for (std::size_t j = 0; j < poses[a].size(); ++j) {
        for (int c = 0; c < 4; ++c) difference += glm::length(poses[a][j][c] - poses[b][j][c]);
      }
      EXPECT_GT(difference, 0.05f) << "motions " << a << " and " << b << " look the same";
    }
  }
  // The horse's head shake turns its head and nothing under its feet.
  const Figure& horse = *figureOf("Horse");
  const auto still = poseFigure(horse, {Motion::Idle, 0.1f, 0, 1, false});
  const auto shake = poseFigure(horse, {Motion::HeadShake, 0.1f, 0, 1, false});
  EXPECT_NE(still[2], shake[2]);
}

TEST(Characters, MotionsFromStateNames) {
  const struct {
    const char* state;
    const char* clip;
    Motion motion;
  } cases[] = {
      {"Walking", "tokenWalk", Motion::Walk},   {"Closing", "tokenIdle", Motion::Closing},
      {"ideal", "", Motion::Idle},              {"headShake", "", Motion::HeadShake},
      {"close", "", Motion::Close},             {"open", "", Motion::Open},
      {"walk", "", Motion::Walk},               {"CrippledWalk", "", Motion::CrippledWalk},
      {"Run", "", Motion::Run},                 {"Dance", "", Motion::Dance},
      {"Jump", "", Motion::Jump},               {"PointerOver", "", Motion::PointerOver},
      {"Anything", "else", Motion::Idle},
  };
  for (const auto& c : cases) EXPECT_EQ(motionFromState(c.state, c.clip), c.motion) << c.state;
}

// The same key is one mesh, built once; a different input is another.
TEST(MeshHandles, AKeyNamesOneMeshBuiltOnFirstUse) {
  int builds = 0;
  const Mesh a = Mesh::lazy("test:once", [&] {
    ++builds;
    return box({1, 1, 1}, Vec4(1));
  });
  const Mesh b = Mesh::lazy("test:once", [&] {
    ++builds;
    return box({2, 2, 2}, Vec4(1));
  });
  EXPECT_EQ(builds, 0) << "built before anyone drew it";
  EXPECT_TRUE(a == b);
  EXPECT_NEAR(b.data().bounds().size().x, 1.0f, 1e-6f);
  EXPECT_EQ(a.data().vertices.size(), b.data().vertices.size());
  EXPECT_EQ(builds, 1);
  const Mesh none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.data().vertices.empty());
  EXPECT_FALSE(dieModel(0.5f, {}) == dieModel(0.6f, {}));
  // The links of another board are other models.
  std::vector<LinkEnds> other = sceneLinks();
  other[0].to = boardModel::positionOf(50);
  const Vec3 eye = scenes::board::overviewEye();
  EXPECT_FALSE(routedBoard({face(), sceneLinks(), eye, {}}).links[0] == routedBoard({face(), other, eye, {}}).links[0]);
  EXPECT_TRUE(routedBoard({face(), sceneLinks(), eye, {}}).links[1] == routedBoard({face(), sceneLinks(), eye, {}}).links[1]);
}

// The demo's jump flag shows as a jump whatever state its animator is in;
// without the flag the state's name decides.
class CharacterMotion : public s3d::testing::EngineTest {};

TEST_F(CharacterMotion, TheJumpFlagShowsAsAJump) {
  auto controller = std::make_shared<AnimatorController>();
  controller->defaultState = "Idle";
  controller->states = {{"Idle", {"idle", 1.0f, true}}};
  controller->parameters = {{"isJump", AnimatorParameterType::Bool}};
  GameObject& object = createObject("jumper");
  auto& animator = object.addComponent<Animator>(controller);
  const auto figure = figureOf("Barbarian");
  ASSERT_TRUE(figure && figure->motionOf);
  EXPECT_EQ(figure->motionOf({"Idle", "idle", &animator}), Motion::Idle);
  animator.setBool("isJump", true);
  EXPECT_EQ(figure->motionOf({"Idle", "idle", &animator}), Motion::Jump);
  EXPECT_EQ(figure->motionOf({"walk", "", nullptr}), Motion::Walk);
}


// Every solid a figure is made of closes with no hole and faces outward:
// a hole shows the sky through a token, and a part wound or lit inside out
// is drawn dark where the sun falls on it.
TEST(Characters, EveryPartIsAClosedSolidLitOnItsOutside) {
  for (const std::string& name : characterNames()) {
    const auto f = figureOf(name);
    for (std::size_t i = 0; i < f->parts.size(); ++i) {
      if (!f->parts[i]) continue;
      EXPECT_EQ(meshcheck::solidFaults(f->parts[i].data()), "") << name << " part " << i;
    }
  }
}

// The figures stand on their soles: a token sinks into no box and floats
// over none, and the selection's models stand on their floor. The board
// draws several of them a frame, so each keeps to a modest count.
TEST(Characters, StandOnTheGroundAndKeepTheirTrianglesFew) {
  for (const std::string& name : characterNames()) {
    const auto f = figureOf(name);
    const std::vector<Mat4> joints = poseFigure(*f, {});
    float lowest = 1e9f;
    std::size_t triangles = 0;
    for (std::size_t i = 0; i < f->parts.size(); ++i) {
      for (const Vertex& v : f->parts[i].data().vertices) lowest = std::min(lowest, (joints[i] * Vec4(v.position, 1)).y);
      triangles += f->parts[i].data().triangleCount();
    }
    EXPECT_NEAR(lowest, 0.0f, 0.01f) << name;
    EXPECT_LT(triangles, 5000u) << name;
  }
}

namespace {

// Where a figure standing at rest shows one colour on the joints of one
// role: the bounds of those vertices in the figure's own axes (x its left,
// y up, z its front).
struct Piece {
  bool found = false;
  Bounds where;
};

Piece pieceOf(const Figure& f, JointRole role, std::uint32_t colour) {
  const std::vector<Mat4> joints = poseFigure(f, {});
  const Vec4 wanted = hexColor(colour);
  Piece piece;
  for (std::size_t i = 0; i < f.parts.size(); ++i) {
    if (f.joints[i].role != role) continue;
    for (const Vertex& v : f.parts[i].data().vertices) {
      if (!near(v.color, wanted, 0.01f)) continue;
      const Vec3 p(joints[i] * Vec4(v.position, 1));
      if (!piece.found) piece.where = {p, p};
      piece.found = true;
      piece.where.min = glm::min(piece.where.min, p);
      piece.where.max = glm::max(piece.where.max, p);
    }
  }
  return piece;
}

Bounds figureBounds(const Figure& f) {
  const std::vector<Mat4> joints = poseFigure(f, {});
  Bounds b{Vec3(1e9f), Vec3(-1e9f)};
  for (std::size_t i = 0; i < f.parts.size(); ++i) {
    for (const Vertex& v : f.parts[i].data().vertices) {
      const Vec3 p(joints[i] * Vec4(v.position, 1));
      b.min = glm::min(b.min, p);
      b.max = glm::max(b.max, p);
    }
  }
  return b;
}

}  // namespace

// What tells each character apart from far away is there, held by the
// joint that moves it and on the side it belongs to.
TEST(Characters, EachCarriesWhatTellsItApart) {
  using Check = std::function<bool(const Bounds& piece, const Bounds& figure)>;
  const Check highest = [](const Bounds& p, const Bounds& f) { return p.max.y > f.max.y - 0.005f; };
  const Check inFront = [](const Bounds& p, const Bounds&) { return p.max.z > 0.06f; };
  const Check behind = [](const Bounds& p, const Bounds&) { return p.max.z < 0; };
  const Check onItsRight = [](const Bounds& p, const Bounds&) { return p.max.x < -0.1f; };
  const Check onItsLeft = [](const Bounds& p, const Bounds&) { return p.min.x > 0.1f; };
  const Check overTheShoulders = [](const Bounds& p, const Bounds& f) { return p.max.y > f.max.y * 0.75f; };
  const Check wide = [](const Bounds& p, const Bounds&) { return p.max.x > 0.15f && p.min.x < -0.15f; };
  const Check onTop = [](const Bounds& p, const Bounds& f) { return p.max.y > f.max.y * 0.9f; };
  const struct {
    const char* character;
    const char* what;
    JointRole role;
    std::uint32_t colour;
    Check where;
  } cases[] = {
      {"KnighChar", "red plume", JointRole::Head, 0xD7263D, highest},
      {"KnighChar", "sword blade", JointRole::ArmRight, 0xE8EEF2, overTheShoulders},
      {"KnighChar", "shield", JointRole::ArmLeft, 0x2E5FA8, onItsLeft},
      {"Barbarian", "axe blade", JointRole::ArmRight, 0xA9B3BA, overTheShoulders},
      {"Barbarian", "axe blade", JointRole::ArmRight, 0xA9B3BA, onItsRight},
      {"Barbarian", "fur vest", JointRole::Body, 0x8B5A2B, inFront},
      {"Barbarian", "wild hair", JointRole::Head, 0x3B2314, onTop},
      {"Bird", "orange beak", JointRole::Body, 0xF28C28, inFront},
      {"Bird", "wings", JointRole::Wing, 0xF5C518, wide},
      {"Spider", "red mark", JointRole::Body, 0xD7263D, onTop},
      {"Minotaur", "horns", JointRole::Head, 0xF3E9D2, highest},
      {"Minotaur", "horns", JointRole::Head, 0xF3E9D2, wide},
      {"Minotaur", "nose ring", JointRole::Head, 0xE5B53A, inFront},
      {"ScifiMan", "cyan visor", JointRole::Head, 0x3FD0D4, inFront},
      {"ScifiMan", "backpack light", JointRole::Body, 0xFFE85A, behind},
      {"Mummy", "glowing eyes", JointRole::Head, 0xFFE040, inFront},
      {"Horse", "dark mane", JointRole::Head, 0x3B2314, onTop},
      {"Horse", "dark tail", JointRole::Tail, 0x3B2314, behind},
  };
  for (const auto& c : cases) {
    const auto f = figureOf(c.character);
    ASSERT_NE(f, nullptr) << c.character;
    const Piece piece = pieceOf(*f, c.role, c.colour);
    ASSERT_TRUE(piece.found) << c.character << " has no " << c.what;
    EXPECT_TRUE(c.where(piece.where, figureBounds(*f))) << c.character << "'s " << c.what << " is out of its place";
  }
}
