// The window's models as data, without a GL context: the board's picture,
// the ladders and snakes read from the board table, the die's pips against
// its face markers, the characters and their motions, and the window's
// command line and input recordings.
#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "frontend/BoardArt.h"
#include "frontend/Image.h"
#include "frontend/InputEvents.h"
#include "frontend/Models.h"
#include "frontend/UiDraw.h"
#include "frontend/WindowOptions.h"
#include "scenes/BoardLayout.h"
#include "scenes/SelectionStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

using namespace frontend;
using s3d::Vec3;
using s3d::Vec4;

namespace {

bool near(Vec4 a, Vec4 b, float tolerance = 0.02f) {
  return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
}

// The pips of a die mesh: dark vertices grouped by the face they lie on
// and by the pip (disc) they belong to.
std::map<int, int> pipsPerFace(const Mesh& die, const std::vector<DieFace>& faces, float size) {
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
    const Mesh die = dieMesh(size, faces);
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
  const BoardPicture p = boardPicture(ppu);
  ASSERT_GT(p.image.width, 0);
  for (int box = 1; box <= 100; ++box) {
    const Vec3 c = boardModel::positionOf(box);
    // A corner of the box (inside the bevel) shows its own colour.
    const Vec4 corner = p.image.at(p.pixelX(c.x - 0.4f), p.pixelY(c.z + 0.4f));
    EXPECT_TRUE(near(corner, boxColour(box), 0.05f)) << "box " << box;
    // Its neighbours along the row and the column have the other colour.
    if (boardModel::columnOf(box) < 10 && box != 99) {
      const int right = boardModel::boxAt(c + Vec3(1, 0, 0));
      EXPECT_NE(boxColour(box) == boxColour(right), true) << box << " and " << right;
    }
    // The number is drawn: dark pixels in the middle band of the box.
    int dark = 0;
    for (int y = p.pixelY(c.z + 0.3f); y < p.pixelY(c.z - 0.3f); ++y)
      for (int x = p.pixelX(c.x - 0.4f); x < p.pixelX(c.x + 0.4f); ++x) dark += p.image.at(x, y).x < 0.4f ? 1 : 0;
    EXPECT_GT(dark, ppu / 3) << "no number on box " << box;
  }
  // Box 100 is gold under its centre (the number sits below the star).
  const Vec3 last = boardModel::positionOf(100);
  EXPECT_TRUE(near(p.image.at(p.pixelX(last.x), p.pixelY(last.z)), boxColour(100), 0.06f));
  // The start square is a white disc.
  const Vec3 start = boardModel::positionOf(0);
  const Vec4 disc = p.image.at(p.pixelX(start.x), p.pixelY(start.z) + ppu * 3 / 10);  // below its label
  EXPECT_GT(disc.x, 0.95f);
  EXPECT_GT(disc.z, 0.95f);
}

TEST(BoardLinks, ReadFromTheTable) {
  GameConfi::initGame();
  const std::vector<BoardLink> links = linksFromTable();
  ASSERT_EQ(links.size(), 16u);
  int ladders = 0;
  for (const BoardLink& l : links) {
    ladders += l.ladder ? 1 : 0;
    EXPECT_EQ(l.ladder, l.to > l.from) << l.entry;  // ladders climb, snakes drop
  }
  EXPECT_EQ(ladders, 8);
  const auto ladder = std::find_if(links.begin(), links.end(), [](const BoardLink& l) { return l.entry == "ladder1_38"; });
  ASSERT_NE(ladder, links.end());
  EXPECT_EQ(ladder->from, 1);
  EXPECT_EQ(ladder->to, 38);
}

TEST(BoardLinks, MarkersDecideWhereALinkLeads) {
  GameConfi::initGame();
  // A marker moved to box 50 moves the ladder's top there, and its mesh.
  const auto moved = linksFromTable([](const std::string& entry) -> std::optional<int> {
    if (entry == "ladder1_38") return 50;
    return std::nullopt;
  });
  const auto it = std::find_if(moved.begin(), moved.end(), [](const BoardLink& l) { return l.entry == "ladder1_38"; });
  ASSERT_NE(it, moved.end());
  EXPECT_EQ(it->to, 50);
  const Bounds b = ladderMesh(*it).bounds();
  const Vec3 top = boardModel::positionOf(50);
  EXPECT_NEAR(b.max.z, top.z, 0.3f);
  // A marker that leads nowhere drops the link rather than drawing junk.
  const auto broken = linksFromTable([](const std::string& entry) -> std::optional<int> {
    if (entry == "snake17_7") return 0;
    return std::nullopt;
  });
  EXPECT_EQ(broken.size(), 15u);
}

TEST(BoardLinks, LaddersAndSnakesSpanTheirBoxes) {
  const BoardLink ladder{"ladder28_84", 28, 84, true};
  const BoardLink snake{"snake98_79", 98, 79, false};
  for (const BoardLink& l : {ladder, snake}) {
    const Mesh m = l.ladder ? ladderMesh(l) : snakeMesh(l, 0);
    ASSERT_FALSE(m.vertices.empty());
    const Bounds b = m.bounds();
    for (int box : {l.from, l.to}) {
      const Vec3 p = boardModel::positionOf(box);
      EXPECT_GE(p.x, b.min.x - 0.35f);
      EXPECT_LE(p.x, b.max.x + 0.35f);
      EXPECT_GE(p.z, b.min.z - 0.35f);
      EXPECT_LE(p.z, b.max.z + 0.35f);
    }
    EXPECT_GT(b.min.y, -0.01f);  // lying on the boxes, not in them
    EXPECT_LT(b.max.y, 0.5f);
  }
  EXPECT_NEAR(glm::length(snakeHead(snake) - boardModel::positionOf(98, 0.1f)), 0, 1e-3f);
  // Snakes never share a colour.
  std::set<std::tuple<float, float, float>> colours;
  for (int i = 0; i < 8; ++i) colours.insert({snakeColour(i).x, snakeColour(i).y, snakeColour(i).z});
  EXPECT_EQ(colours.size(), 8u);
}

TEST(Characters, EightDistinctFiguresOfATokensSize) {
  std::set<std::size_t> shapes;
  for (const std::string& name : characterNames()) {
    const Figure* f = figureOf(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_GT(f->height, 0.25f) << name;
    EXPECT_LT(f->height, 0.9f) << name;
    std::size_t vertices = 0;
    for (const Mesh& part : f->parts) vertices += part.vertices.size();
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
    const Figure* f = figureOf(gameCharName(character));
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

TEST(WindowOptions, SizesParseOrAreRefused) {
  const struct {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {
      {"1280x720", true, 1280, 720}, {"800X450", true, 800, 450}, {"1280", false, 0, 0},
      {"x720", false, 0, 0},         {"12x7", false, 0, 0},       {"1280x720x3", false, 0, 0},
      {"-800x450", false, 0, 0},     {"800x", false, 0, 0},       {"99999x99999", false, 0, 0},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(parseSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    } else {
      EXPECT_EQ(w, -1) << "a refused size must leave the values alone";
    }
  }
}

TEST(InputRecording, EventsRoundTripAndBadLinesAreSkipped) {
  std::vector<InputEvent> events(6);
  events[0].kind = InputEvent::Kind::Move;
  events[0].position = {640.5f, 12.25f};
  events[1].kind = InputEvent::Kind::Down;
  events[2].kind = InputEvent::Kind::Up;
  events[2].button = 1;
  events[3].kind = InputEvent::Kind::KeyDown;
  events[3].key = s3d::Key::Escape;
  events[4].kind = InputEvent::Kind::KeyUp;
  events[4].key = s3d::Key::Space;
  events[5].kind = InputEvent::Kind::Text;
  events[5].text = "a b\nč";
  for (const InputEvent& e : events) {
    InputEvent back;
    ASSERT_TRUE(parseEvent(formatEvent(e), back)) << formatEvent(e);
    EXPECT_EQ(back, e) << formatEvent(e);
  }
  for (const char* bad : {"", "jump 1", "down 7", "move 1", "key-down f13", "text 0g", "text abc", "down 0 extra"}) {
    InputEvent e;
    EXPECT_FALSE(parseEvent(bad, e)) << bad;
  }

  const auto path = std::filesystem::temp_directory_path() / ("s3d-input-" + std::to_string(::getpid()) + ".txt");
  {
    InputRecorder recorder;
    ASSERT_TRUE(recorder.open(path.string()));
    recorder.frame(3, 0.016f, {events[0], events[1]});
    recorder.frame(4, 0.02f, {});
  }
  {
    std::ofstream extra(path, std::ios::app);
    extra << "garbage here\nframe 5 0.5\ndown 9\nup 0\n";
  }
  std::map<std::int64_t, RecordedFrame> frames;
  ASSERT_TRUE(readRecording(path.string(), frames));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FLOAT_EQ(frames[3].deltaTime, 0.016f);
  EXPECT_EQ(frames[3].events.size(), 2u);
  EXPECT_TRUE(frames[4].events.empty());
  ASSERT_EQ(frames[5].events.size(), 1u);  // the bad "down 9" was skipped
  EXPECT_EQ(frames[5].events[0].kind, InputEvent::Kind::Up);
  std::filesystem::remove(path);

  // Not a recording at all, or missing: refused, nothing read.
  std::map<std::int64_t, RecordedFrame> none;
  EXPECT_FALSE(readRecording((std::filesystem::temp_directory_path() / "s3d-no-such-recording").string(), none));
  EXPECT_TRUE(none.empty());
}

TEST(Icons, OnlyIconNamesAreDrawnAsIcons) {
  // Panels, backdrops and button faces are coloured rectangles; a name
  // such as "backdrop" must not turn into an arrow, nor "panel" into a disc.
  const struct {
    const char* sprite;
    bool icon;
  } cases[] = {
      {"pauseIcon", true}, {"resumeIcon", true}, {"settingsIcon", true}, {"soundOn", true},
      {"soundOff", true},  {"arrowLeft", true},  {"arrowRight", true},   {"resetIcon", true},
      {"panel", false},    {"backdrop", false},  {"button", false},      {"bannerBand", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::isIcon(c.sprite), c.icon) << c.sprite;
}

// The picture's smaller levels: sizes as GL expects them (halved, rounded
// down, never zero) and each pixel the mean of what it covers.
TEST(ImageHalved, SizesAndMeansOfEachLevel) {
  struct Case {
    int width, height;
    int halfWidth, halfHeight;
  };
  for (const Case c : {Case{4, 4, 2, 2}, Case{5, 3, 2, 1}, Case{1, 1, 1, 1}, Case{1, 4, 1, 2}, Case{7, 1, 3, 1}}) {
    frontend::Image image;
    image.width = c.width;
    image.height = c.height;
    image.rgba.resize(static_cast<std::size_t>(c.width * c.height * 4));
    // Red counts columns, green counts rows, blue is even, alpha opaque.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        unsigned char* p = image.rgba.data() + static_cast<std::size_t>((y * c.width + x) * 4);
        p[0] = static_cast<unsigned char>(x * 40);
        p[1] = static_cast<unsigned char>(y * 40);
        p[2] = 90;
        p[3] = 255;
      }
    const frontend::Image half = frontend::halved(image);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(half.width, c.halfWidth);
    ASSERT_EQ(half.height, c.halfHeight);
    ASSERT_EQ(half.rgba.size(), static_cast<std::size_t>(c.halfWidth * c.halfHeight * 4));
    for (int y = 0; y < half.height; ++y)
      for (int x = 0; x < half.width; ++x) {
        const unsigned char* p = half.rgba.data() + static_cast<std::size_t>((y * half.width + x) * 4);
        // A block cut by the edge repeats the edge pixel.
        const int x1 = std::min(2 * x + 1, c.width - 1), y1 = std::min(2 * y + 1, c.height - 1);
        EXPECT_EQ(p[0], (2 * x * 40 + x1 * 40) / 2);
        EXPECT_EQ(p[1], (2 * y * 40 + y1 * 40) / 2);
        EXPECT_EQ(p[2], 90);
        EXPECT_EQ(p[3], 255);
      }
  }
  // A picture whose bytes do not match its size gives nothing, not a read
  // past its end.
  frontend::Image broken;
  broken.width = 8;
  broken.height = 8;
  broken.rgba.resize(10);
  EXPECT_EQ(frontend::halved(broken).width, 0);
  EXPECT_EQ(frontend::halved(frontend::Image{}).width, 0);
}
