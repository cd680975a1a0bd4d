// The window itself, under a real (or virtual) X display with Mesa's
// OpenGL: what a screenshot of the board shows, clicks that arrive as SDL
// events, resizing, and the fall-back when there is no display at all.
#include "TestWindow.h"
#include "board/BoardModel.h"
#include "board/MoveCamera.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "frontend/DrawList.h"
#include "frontend/Renderer.h"
#include "frontend/Window.h"
#include "models/Characters.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/RectTransform.h"
#include "support/BoardFixture.h"

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace s3d;
using frontend::Image;

namespace {

enum class Tint { Cream, Mint, Gold, Other };

// Which box colour a lit or shaded pixel shows, by its hue, so that light
// and shadow do not change the answer.
Tint classify(Vec4 c) {
  const float r = c.x, g = c.y, b = c.z;
  if (g > r + 0.12f && g > b + 0.03f) return Tint::Mint;
  if (r > 0.35f && std::abs(r - g) < 0.12f && r > b + 0.08f && b > 0.5f * r) return Tint::Cream;
  if (r > 0.4f && r > g && g > b + 0.15f && b < 0.6f * r) return Tint::Gold;
  return Tint::Other;
}

Tint expected(int box) {
  if (box == 100) return Tint::Gold;
  return box % 2 != 0 ? Tint::Cream : Tint::Mint;
}

class WindowTest : public s3d::testing::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    s3d::testing::openTestWindow(window);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  void TearDown() override {
    window.close();
    BoardTest::TearDown();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  void openBoard() {
    SceneManager::loadScene("boardGame");
    frames(3);
  }
  Image capture() {
    window.captureNextFrame();
    frames(1);
    return window.lastCapture();
  }
  // Screen pixels (origin bottom left) to the window's points.
  void push(Uint32 type, Vec2 at) { s3d::testing::pushPointer(window, type, at); }
  // A key pressed and released, as the keyboard sends it.
  void pushKey(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = window.windowId();
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
      frames(1);
    }
  }
  // A person's click: the pointer moves there, presses, releases.
  void click(Vec2 at) {
    push(SDL_MOUSEMOTION, at);
    frames(1);
    push(SDL_MOUSEBUTTONDOWN, at);
    frames(1);
    push(SDL_MOUSEBUTTONUP, at);
    frames(2);
  }
  Vec2 screenOf(Vec3 world) const {
    const Vec3 p = Camera::main()->worldToScreenPoint(world);
    return {p.x, p.y};
  }
  static Vec4 pixel(const Image& image, Vec2 screen) {
    const int x = std::clamp(static_cast<int>(screen.x), 0, image.width - 1);
    const int y = std::clamp(image.height - 1 - static_cast<int>(screen.y), 0, image.height - 1);
    return image.at(x, y);
  }
  Vec2 centreOf(const char* element) const {
    const GameObject* found = GameObject::find(element);
    EXPECT_NE(found, nullptr) << element << " is not shown";
    return found ? found->getComponent<RectTransform>()->screenRect().center() : Vec2(-100, -100);
  }

  // The renderer tests' two shapes: a unit box for the ground and one for
  // the cubes standing on it.
  static void addGroundAndCube(frontend::MeshLibrary& library) {
    library.add(s3d::Mesh::lazy("test:ground", [] { return s3d::box(Vec3(1), Vec4(1)); }));
    library.add(s3d::Mesh::lazy("test:cube", [] { return s3d::box(Vec3(1), Vec4(1)); }));
  }
  // Straight down from 10 above `at`, 8 wide, the window's shape.
  frontend::Camera3D lookingDownAt(Vec3 at) const {
    const float w = static_cast<float>(window.width()), h = static_cast<float>(window.height());
    frontend::Camera3D camera;
    camera.view = glm::lookAt(at + Vec3(0, 10, 0), at, Vec3(0, 0, 1));
    camera.projection = glm::ortho(-4.0f, 4.0f, -4.0f * h / w, 4.0f * h / w, 0.1f, 20.0f);
    return camera;
  }

  frontend::Window window;
};

TEST_F(WindowTest, TheBoardFromTheOverviewShowsTheTableLayout) {
  openBoard();
  const Image shot = capture();
  ASSERT_EQ(shot.width, 1280);
  int wrong = 0;
  for (int box = 1; box <= 100; ++box) {
    const Vec3 c = boardModel::positionOf(box);
    // Samples all round the box, clear of its number; the majority
    // decides, so a snake or ladder lying across or along an edge does not.
    std::map<Tint, int> votes;
    for (float dx : {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}) {
      for (float dz : {-0.4f, -0.3f, -0.15f, 0.0f, 0.15f, 0.3f, 0.4f}) {
        if (std::abs(dz) < 0.3f && std::abs(dx) < 0.4f) continue;  // the number
        ++votes[classify(pixel(shot, screenOf(c + Vec3(dx, 0, dz))))];
      }
    }
    Tint seen = Tint::Other;
    int most = 0;
    for (const auto& [tint, n] : votes) {
      if (tint != Tint::Other && n > most) {
        seen = tint;
        most = n;
      }
    }
    if (seen != expected(box)) {
      ++wrong;
      ADD_FAILURE() << "box " << box << " does not show its colour (" << static_cast<int>(seen) << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
  // Under box 100's centre lies the box itself, not the sky.
  const Vec4 centre = pixel(shot, screenOf(boardModel::positionOf(100)));
  EXPECT_EQ(classify(centre), Tint::Gold) << centre.x << " " << centre.y << " " << centre.z;
}

TEST_F(WindowTest, ThePressOverTheBoardThrowsAndAPressOnAControlDoesNot) {
  openBoard();
  frames(30);
  // The pause control lies over the board's corner: pressing it pauses
  // the game and is not a throw; the pause menu's resume control, over the
  // middle of the board, resumes it and is no throw either.
  click(centreOf("pauseButton"));
  frames(30);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  click(centreOf("resumeButton"));
  frames(5);
  EXPECT_TRUE(throwTimes.empty());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  click(screenOf(boardModel::positionOf(45)));
  frames(5);
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(WindowTest, AQuickClickThatClosesAPanelNeverThrowsTheDie) {
  // xdotool and a quick finger press and release within one frame: the
  // release closes the panel, and the board under the pointer must not take
  // the press as a tap.
  struct Case {
    const char* opener;  // a control, or nullptr for the back key
    const char* closer;
  };
  const Case cases[] = {{"pauseButton", "resumeButton"}, {nullptr, "quitNoButton"}};
  openBoard();
  frames(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closer);
    if (c.opener) {
      click(centreOf(c.opener));
    } else {
      pushKey(SDLK_ESCAPE);
    }
    frames(10);
    const Vec2 at = centreOf(c.closer);
    push(SDL_MOUSEMOTION, at);
    push(SDL_MOUSEBUTTONDOWN, at);
    push(SDL_MOUSEBUTTONUP, at);
    frames(10);
    EXPECT_EQ(GameObject::find(c.closer), nullptr) << "the panel closed";
    EXPECT_TRUE(throwTimes.empty());
  }
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // The same quick click on the board itself is a throw.
  const Vec2 box = screenOf(boardModel::positionOf(45));
  push(SDL_MOUSEMOTION, box);
  push(SDL_MOUSEBUTTONDOWN, box);
  push(SDL_MOUSEBUTTONUP, box);
  frames(5);
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(WindowTest, TheKeyboardPausesResumesAndThrowsWithoutAMouse) {
  openBoard();
  frames(30);
  // Tab to the pause control, Enter presses it; Enter again presses the
  // focused Resume once Tab has found it; space then throws.
  pushKey(SDLK_TAB);
  frames(2);
  pushKey(SDLK_RETURN);
  frames(5);
  ASSERT_EQ(Time::timeScale(), 0.0f) << "paused from the keyboard";
  pushKey(SDLK_SPACE);
  frames(5);
  EXPECT_TRUE(throwTimes.empty()) << "no throw while paused";
  bool resumed = false;
  for (int i = 0; i < 8 && !resumed; ++i) {
    pushKey(SDLK_TAB);
    frames(2);
    const GameObject* focus = UiSystem::instance().keyboardFocus();
    if (focus && focus->name() == "resumeButton") {
      pushKey(SDLK_RETURN);
      frames(5);
      resumed = Time::timeScale() == 1.0f;
    }
  }
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(throwTimes.empty());
  pushKey(SDLK_SPACE);
  frames(5);
  EXPECT_EQ(throwTimes.size(), 1u);
}

TEST_F(WindowTest, TheRestingDieShowsTheFaceTheGameRead) {
  Random::seed(11);
  openBoard();
  frames(30);
  click(screenOf(boardModel::positionOf(45)));
  for (int i = 0; i < 900 && values.empty(); ++i) frames(1);
  ASSERT_FALSE(values.empty()) << "the die was never read";
  const int value = values.back();

  // Look straight down on the die from close by and count its top pips.
  GameObject* cameraObject = GameObject::find("Main Camera");
  cameraObject->getComponent<MoveCamera>()->setEnabled(false);
  GameObject& die = *GameObject::find("die");
  const float size = die.getComponent<BoxCollider>()->size().x;
  const Vec3 top = die.transform().position() + Vec3(0, size / 2, 0);
  cameraObject->transform().setPosition(top + Vec3(0, 1.2f, 0));
  cameraObject->transform().setEulerAngles({90, 0, 0});
  const Image shot = capture();
  const Vec2 centre = screenOf(top);
  const float radius = glm::length(screenOf(top + Vec3(size / 2, 0, 0)) - centre) * 0.9f;
  ASSERT_GT(radius, 40) << "the die is too small on screen to count pips";

  std::vector<int> label(static_cast<std::size_t>(shot.width * shot.height), 0);
  auto dark = [&](int x, int y) {
    const Vec4 c = shot.at(x, y);
    return c.x < 0.3f && c.y < 0.3f && c.z < 0.3f;
  };
  int blobs = 0;
  const int cx = static_cast<int>(centre.x), cy = shot.height - 1 - static_cast<int>(centre.y);
  const int r = static_cast<int>(radius);
  for (int y = cy - r; y <= cy + r; ++y) {
    for (int x = cx - r; x <= cx + r; ++x) {
      if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
      if (std::hypot(x - cx, y - cy) > radius || !dark(x, y) || label[static_cast<std::size_t>(y * shot.width + x)]) continue;
      // Flood the dark patch; one big enough is a pip.
      int area = 0;
      std::vector<std::pair<int, int>> todo{{x, y}};
      label[static_cast<std::size_t>(y * shot.width + x)] = 1;
      while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        ++area;
        for (auto [nx, ny] : std::array<std::pair<int, int>, 4>{{{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}}) {
          if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height) continue;
          if (std::hypot(nx - cx, ny - cy) > radius) continue;
          auto& l = label[static_cast<std::size_t>(ny * shot.width + nx)];
          if (l || !dark(nx, ny)) continue;
          l = 1;
          todo.push_back({nx, ny});
        }
      }
      if (area > radius * radius * 0.02f) ++blobs;
    }
  }
  EXPECT_EQ(blobs, value) << "the game read " << value;
}

TEST_F(WindowTest, AResizeKeepsControlsAnchoredAndClicksOnTheirBoxes) {
  openBoard();
  window.resize(800, 450);
  frames(3);
  ASSERT_EQ(Screen::width(), window.width());
  ASSERT_EQ(Screen::height(), window.height());
  const float scale = static_cast<float>(window.height()) / 720;
  // The pause control keeps its corner: 60 reference units in from the
  // bottom right, whatever the window's size.
  const Vec2 pause = centreOf("pauseButton");
  EXPECT_NEAR(pause.x, window.width() - 60 * scale, 1.5f);
  EXPECT_NEAR(pause.y, 60 * scale, 1.5f);
  const Image shot = capture();
  const Vec4 face = pixel(shot, pause + Vec2(0, 25 * scale));  // the blue face above the bars
  EXPECT_GT(face.z, face.x + 0.2f) << "the pause control is not drawn where it is anchored";

  for (int box : {1, 37, 64, 100}) {
    const Vec2 at = screenOf(boardModel::positionOf(box));
    push(SDL_MOUSEMOTION, at);
    frames(1);
    EXPECT_NEAR(Input::mousePosition().x, at.x, 1.0f);
    EXPECT_NEAR(Input::mousePosition().y, at.y, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Camera::main()->screenPointToRay(Input::mousePosition()), hit, 100.0f,
                                 LayerMask::getMask("BoardLayer")));
    // The tile of a box is drawn centred on its point: the hit lies on it.
    EXPECT_EQ(std::lround(hit.point.x), boardModel::columnOf(box)) << "box " << box;
    EXPECT_EQ(std::lround(hit.point.z), boardModel::rowOf(box)) << "box " << box;
  }
}

TEST_F(WindowTest, TheTurnBannerGrowsInHoldsAndFades) {
  openBoard();
  frames(90);  // past the opening banner
  GameObject* banner = GameObject::find("turnBanner");
  ASSERT_NE(banner, nullptr);
  const ScreenRect rect = banner->getComponent<RectTransform>()->screenRect();
  // A point of the band clear of its text.
  const Vec2 probe(rect.min.x + rect.size().x * 0.04f, rect.center().y);
  auto bandShown = [&](const Image& shot) {
    const Vec4 c = pixel(shot, probe);
    return c.x > 0.6f && c.x > c.y + 0.35f && c.z < 0.3f;  // the deep accent orange
  };
  EXPECT_FALSE(bandShown(capture())) << "the banner shows while hidden";
  banner->getComponent<UserInfoText>()->startTextAnimation("It's Your Turn", false);
  frames(2);
  const Image growing = capture();  // still small: the probe is outside it
  frames(20);
  const Image held = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) frontend::writePng(held, std::string(keep) + "/banner.png");
  frames(80);
  const Image gone = capture();
  EXPECT_FALSE(bandShown(growing)) << "the banner did not grow in";
  EXPECT_TRUE(bandShown(held)) << "the banner is not held on screen";
  EXPECT_FALSE(bandShown(gone)) << "the banner did not fade";
}

TEST_F(WindowTest, EveryCharacterIsDrawnWithItsOwnSilhouette) {
  // The eight side by side, seen from the front; each one's patch of the
  // picture must hold a figure, and no two patches may look alike.
  const auto& names = models::characterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    GameObject& figure = createObject(names[i]);
    figure.transform().setPosition({static_cast<float>(i) - 3.5f, 0, 0});
    figure.addComponent<MeshRenderer>(models::figureOf(names[i]));
  }
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 0.5f, 8.5f});
  camera.transform().setEulerAngles({0, 180, 0});  // facing them
  camera.addComponent<Camera>().setFieldOfView(30);
  frames(2);
  const Image shot = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) frontend::writePng(shot, std::string(keep) + "/characters.png");

  std::vector<std::vector<bool>> masks;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Vec2 centre = screenOf({static_cast<float>(i) - 3.5f, 0.3f, 0});
    const int half = static_cast<int>(glm::length(screenOf({static_cast<float>(i) - 3.0f, 0.3f, 0}) - centre));
    std::vector<bool> mask;
    int covered = 0;
    for (int dy = -half; dy < half; ++dy) {
      for (int dx = -half; dx < half; ++dx) {
        const Vec4 c = pixel(shot, centre + Vec2(dx, dy));
        // The sky is pale blue; anything else is the figure.
        const bool sky = c.z > c.x + 0.04f && c.z > 0.85f;
        mask.push_back(!sky);
        covered += sky ? 0 : 1;
      }
    }
    EXPECT_GT(covered, half * half / 4) << names[i] << " is hardly drawn";
    masks.push_back(mask);
  }
  for (std::size_t a = 0; a < masks.size(); ++a) {
    for (std::size_t b = a + 1; b < masks.size(); ++b) {
      std::size_t differ = 0;
      for (std::size_t k = 0; k < masks[a].size(); ++k) differ += masks[a][k] != masks[b][k] ? 1 : 0;
      EXPECT_GT(differ, masks[a].size() / 50) << names[a] << " and " << names[b] << " have one silhouette";
    }
  }
}

// In the character selection the models face the camera; its own sun lights
// their fronts, so the knight's armour shows close to its own silver rather
// than the shade's grey.
TEST_F(WindowTest, TheSelectionShowsTheModelsFrontsInTheSun) {
  SceneManager::loadScene("PlayerSelection");
  frames(30);
  const GameObject* knight = GameObject::find("KnighChar");
  ASSERT_NE(knight, nullptr);
  const Image shot = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) frontend::writePng(shot, std::string(keep) + "/selection.png");
  const float scale = knight->transform().lossyScale().y;
  const Vec4 chest = pixel(shot, screenOf(knight->transform().position() + Vec3(0, 0.44f * scale, 0)));
  const Vec4 armour = s3d::hexColor(0xB8C4CC);
  const float shown = (chest.x + chest.y + chest.z) / 3, own = (armour.x + armour.y + armour.z) / 3;
  EXPECT_GT(shown, 0.75f * own) << "the knight's chest is in the shade: " << chest.x << " " << chest.y << " " << chest.z;
  EXPECT_LT(shown, 1.1f * own) << "the knight's chest is washed out";
}

// The carousel's model stands on a floor, not in the sky, and the floor
// takes its shadow: where the sun's ray past the model's chest meets the
// floor the picture is darker than the floor the same way off on its other
// side.
TEST_F(WindowTest, TheCarouselsModelStandsOnAFloorThatTakesItsShadow) {
  SceneManager::loadScene("PlayerSelection");
  frames(30);
  const GameObject* knight = GameObject::find("KnighChar");
  const GameObject* sun = GameObject::find("Selection Light");
  ASSERT_NE(knight, nullptr);
  ASSERT_NE(sun, nullptr);
  const Image shot = capture();
  if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) frontend::writePng(shot, std::string(keep) + "/carousel-floor.png");
  const auto brightness = [](Vec4 c) { return c.x + c.y + c.z; };
  const auto isSky = [](Vec4 c) { return c.z > c.x + 0.04f && c.z > 0.85f; };
  const auto isWood = [](Vec4 c) { return c.x > c.y && c.y > c.z && c.x > c.z + 0.08f; };

  const Vec3 feet = knight->transform().position();
  const float scale = knight->transform().lossyScale().y;
  // In front of the feet, past the mat, and behind them: floor both ways.
  for (const float along : {-0.8f, 0.8f}) {
    const Vec4 c = pixel(shot, screenOf(feet + Vec3(0, 0, along * scale)));
    EXPECT_FALSE(isSky(c)) << "sky " << along << " of the model's size from its feet";
    EXPECT_TRUE(isWood(c)) << "no floor " << along << " of the model's size from its feet: " << c.x << " " << c.y << " "
                           << c.z;
  }
  const Vec3 down = sun->transform().forward();
  ASSERT_LT(down.y, -0.2f) << "the sun does not shine down";
  const Vec3 chest = feet + Vec3(0, 0.45f * scale, 0);
  const Vec3 shaded = chest + down * (chest.y / -down.y);
  const Vec3 offset = shaded - feet;
  const Vec3 sunlit = feet + Vec3(-offset.x, 0, offset.z);  // mirrored across the camera's line of sight
  const Vec4 inShadow = pixel(shot, screenOf(shaded)), inSun = pixel(shot, screenOf(sunlit));
  EXPECT_TRUE(isWood(inSun)) << inSun.x << " " << inSun.y << " " << inSun.z;
  EXPECT_LT(brightness(inShadow), 0.85f * brightness(inSun))
      << "no shadow on the floor: " << brightness(inShadow) << " against " << brightness(inSun);
  // Soft: the floor in the shade keeps its colour.
  EXPECT_GT(brightness(inShadow), 0.35f * brightness(inSun));
}

// Runs the game's program with no display; answers its exit status.
int runWithoutDisplay(const std::string& arguments, std::string& output) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" S3D_GAME_PROGRAM "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the game's program with the display the tests have. In a sanitizer
// build its leak check is off: the checker's thread tracer can crash in a
// window process whose driver threads are still winding down at exit, and
// these runs are about what the program shows; the in-process window tests
// keep the leak check.
int runGame(const std::string& arguments, std::string& output) {
  const std::string command =
      "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" '" S3D_GAME_PROGRAM "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shadow map is kept while nothing that casts a shadow moves, and drawn
// again as soon as one does: a cube's shadow follows it, never stays behind.
TEST_F(WindowTest, TheShadowMapIsRedrawnOnlyWhenACasterMoves) {
  frontend::Renderer renderer;
  ASSERT_TRUE(renderer.init());
  frontend::MeshLibrary library;
  addGroundAndCube(library);
  const int w = window.width(), h = window.height();
  const frontend::Camera3D camera = lookingDownAt(Vec3(0));
  const auto listWith = [](Vec3 cubeAt, float groundShade) {
    frontend::DrawList list;
    list.items.push_back({"test:ground", glm::scale(glm::translate(Mat4(1), Vec3(0, -0.05f, 0)), Vec3(8, 0.1f, 8)),
                          Vec4(groundShade, groundShade, groundShade, 1), false, 0, ""});
    list.items.push_back({"test:cube", glm::translate(Mat4(1), cubeAt), Vec4(0.8f, 0.2f, 0.2f, 1), true, 0, ""});
    list.sceneBounds = {Vec3(-4, -0.1f, -4), Vec3(4, 2, 4)};
    list.hasBounds = true;
    return list;
  };
  // The ground just beside the cube, on the side away from the sun: in its
  // shadow while the cube hangs over the middle, in the sun once it is gone.
  const Vec3 shaded(0.9f, 0, -0.3f);
  const auto brightness = [&] {
    const Vec4 clip = camera.projection * camera.view * Vec4(shaded, 1);
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * w);
    const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * h);
    const Vec4 c = window.readPixels().at(x, y);
    return c.x + c.y + c.z;
  };
  const auto draw = [&](const frontend::DrawList& list) { renderer.draw(list, library, camera, w, h, {}); };

  draw(listWith(Vec3(0, 1, 0), 1));
  EXPECT_EQ(renderer.shadowPasses(), 1u);
  const float inShadow = brightness();
  draw(listWith(Vec3(0, 1, 0), 0.9f));  // only a thing that casts nothing changed
  EXPECT_EQ(renderer.shadowPasses(), 1u);
  draw(listWith(Vec3(-3, 1, 3), 1));  // the cube moved away
  EXPECT_EQ(renderer.shadowPasses(), 2u);
  const float inSun = brightness();
  EXPECT_GT(inSun, inShadow + 0.15f) << "the ground beside the cube stays as dark after the cube has gone";
  draw(listWith(Vec3(-3, 1, 3), 1));
  EXPECT_EQ(renderer.shadowPasses(), 2u);
  // New meshes (a scene load) always draw it again.
  renderer.releaseMeshes();
  draw(listWith(Vec3(-3, 1, 3), 1));
  EXPECT_EQ(renderer.shadowPasses(), 3u);
}

// Only what the camera may see is drawn, but a caster out of the picture
// still throws its shadow into it: a cube high up beyond the view's edge
// darkens the ground inside it, and the ground where no shadow falls stays
// in the sun while a large floor reaches far beyond both.
TEST_F(WindowTest, ACasterOutOfViewStillCastsItsShadowIntoIt) {
  frontend::Renderer renderer;
  ASSERT_TRUE(renderer.init());
  frontend::MeshLibrary library;
  addGroundAndCube(library);
  const int w = window.width(), h = window.height();
  const frontend::Camera3D camera = lookingDownAt(Vec3(0));
  // Away from the sun and six up, the cube's shadow falls about 2.7 along
  // +x and 1.8 along -z: from x = -6.5 (out of the picture) to about -3.8.
  const Vec3 cubeAt(-6.5f, 6, 1.5f);
  const Vec4 cubeOnScreen = camera.projection * camera.view * Vec4(cubeAt, 1);
  ASSERT_GT(std::abs(cubeOnScreen.x / cubeOnScreen.w), 1.2f) << "the cube is meant to stand out of the picture";
  frontend::DrawList list;
  list.items.push_back({"test:ground", glm::scale(glm::translate(Mat4(1), Vec3(0, -0.05f, 0)), Vec3(60, 0.1f, 60)),
                        Vec4(1), false, 0, ""});
  list.items.push_back({"test:cube", glm::translate(Mat4(1), cubeAt), Vec4(0.8f, 0.2f, 0.2f, 1), true, 0, ""});
  list.sceneBounds = {Vec3(-30, -0.1f, -30), Vec3(30, 6.5f, 30)};
  list.hasBounds = true;
  renderer.draw(list, library, camera, w, h, {});
  const frontend::Image picture = window.readPixels();
  const auto brightness = [&](Vec3 at) {
    const Vec4 clip = camera.projection * camera.view * Vec4(at, 1);
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * w);
    const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * h);
    const Vec4 c = picture.at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return c.x + c.y + c.z;
  };
  const float shade = brightness(Vec3(-3.7f, 0, -0.3f));
  const float sun = brightness(Vec3(2, 0, 0));
  EXPECT_GT(sun, shade + 0.15f) << "the cube out of view casts no shadow into it";
  // The map is fitted to the one cube, not to the floor sixty across.
  EXPECT_LE(renderer.shadowMapWidth(), 256);
  EXPECT_LE(renderer.shadowMapHeight(), 256);
}

// While one caster moves, the others' depths come from the map of the still
// ones, made once: the moving cube's shadow follows it and leaves none
// behind, and the pillar that never moves keeps its shadow all along. A cube
// that stops for a frame now and then (a die between physics steps) keeps
// its shadow where it stops and leaves that map as it is.
TEST_F(WindowTest, OnlyTheMovingCastersAreDrawnIntoTheShadowMapEachFrame) {
  const int w = window.width(), h = window.height();
  const frontend::Camera3D camera = lookingDownAt(Vec3(0));
  const Vec3 pillarAt(2.5f, 1, -1.2f);
  // A cube in a corner that bobs a little every frame, as the tokens
  // breathe: something moves in every frame of the walk.
  int frames = 0;
  const auto listWith = [&](Vec3 cubeAt) {
    frontend::DrawList list;
    // The ground casts too (as the board's slab does), so the light's box
    // covers the whole walk and stays as the cube moves.
    list.items.push_back({"test:ground", glm::scale(glm::translate(Mat4(1), Vec3(0, -0.05f, 0)), Vec3(8, 0.1f, 8)),
                          Vec4(1), true, 0, ""});
    list.items.push_back({"test:cube", glm::translate(Mat4(1), pillarAt), Vec4(0.2f, 0.2f, 0.8f, 1), true, 0, ""});
    list.items.push_back({"test:cube", glm::translate(Mat4(1), cubeAt), Vec4(0.8f, 0.2f, 0.2f, 1), true, 0, ""});
    const float bob = 0.02f * static_cast<float>(frames++ % 5);
    list.items.push_back({"test:cube", glm::translate(Mat4(1), Vec3(2.5f, 1 + bob, 2.5f)), Vec4(0.2f, 0.8f, 0.2f, 1),
                          true, 0, ""});
    list.sceneBounds = {Vec3(-4, -0.1f, -4), Vec3(4, 2, 4)};
    list.hasBounds = true;
    return list;
  };
  // Beside a cube on the side away from the sun: in its shadow.
  const Vec3 besideCube(0.9f, 0, -0.3f);
  const auto brightness = [&](Vec3 at) {
    const Vec4 clip = camera.projection * camera.view * Vec4(at, 1);
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * w);
    const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * h);
    EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << "a point out of the picture";
    const Vec4 c = window.readPixels().at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return c.x + c.y + c.z;
  };
  const Vec3 start(0, 1, 0), end(-3, 1, 1.5f);
  const auto stepAt = [&](int step) { return glm::mix(start, end, static_cast<float>(step) / 6.0f); };

  // The cube's walk, one frame a step: straight on, and with pauses.
  const std::vector<std::vector<int>> walks = {{1, 2, 3, 4, 5, 6}, {1, 2, 2, 3, 4, 4, 4, 5, 6, 6}};
  for (const std::vector<int>& walk : walks) {
    SCOPED_TRACE(::testing::Message() << "a walk of " << walk.size() << " frames");
    frontend::Renderer renderer;
    ASSERT_TRUE(renderer.init());
    frontend::MeshLibrary library;
    addGroundAndCube(library);
    const auto draw = [&](Vec3 cubeAt) { renderer.draw(listWith(cubeAt), library, camera, w, h, {}); };
    draw(start);
    const float sunlit = brightness(Vec3(-1.5f, 0, -1.5f));
    const float cubeShade = brightness(besideCube);
    const float pillarShade = brightness(pillarAt + besideCube - Vec3(0, 1, 0));
    ASSERT_GT(sunlit, cubeShade + 0.15f) << "the cube casts no shadow to begin with";
    ASSERT_GT(sunlit, pillarShade + 0.15f) << "the pillar casts no shadow to begin with";
    const std::size_t stillBefore = renderer.stillShadowPasses();
    for (std::size_t frame = 0; frame < walk.size(); ++frame) {
      draw(stepAt(walk[frame]));
      ASSERT_NEAR(brightness(pillarAt + besideCube - Vec3(0, 1, 0)), pillarShade, 0.05f) << "frame " << frame;
      EXPECT_LT(brightness(stepAt(walk[frame]) + besideCube - Vec3(0, 1, 0)), sunlit - 0.15f)
          << "the cube's shadow did not follow it at frame " << frame;
    }
    EXPECT_EQ(renderer.stillShadowPasses(), stillBefore + 1) << "the still casters were drawn again while they stood";
    for (int step = 0; step <= 4; ++step) {
      const Vec3 passed = stepAt(step) + besideCube - Vec3(0, 1, 0);
      EXPECT_NEAR(brightness(passed), sunlit, 0.05f) << "a shadow stayed behind where the cube was at step " << step;
    }
    EXPECT_LE(renderer.shadowMapWidth(), 1024);
    EXPECT_LE(renderer.shadowMapHeight(), 1024);
  }
}

// A mesh given to paint while the window opens is built and painted off the
// game's thread: its picture is up once the renderer starts, and the first
// frame that draws it shows that picture without painting it again.
TEST_F(WindowTest, APrepaintedPictureIsUpBeforeTheFirstFrameAndIsNotPaintedAgain) {
  std::atomic<int> paints{0};
  const s3d::Mesh mesh = s3d::Mesh::lazy("test:prepainted", [&paints] {
    s3d::MeshData m;
    m.quad({-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}, Vec4(1));
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) m.vertices[static_cast<std::size_t>(i)].uv = uv[i];
    auto texture = std::make_shared<s3d::Texture>();
    texture->key = "picture:test-prepainted";
    texture->paint = [&paints] {
      ++paints;
      frontend::Image image{4, 4, std::vector<unsigned char>(64)};
      for (int i = 0; i < 16; ++i) image.set(i % 4, i / 4, Vec4(0.1f, 0.2f, 0.9f, 1));
      return image;
    };
    m.texture = texture;
    return m;
  });
  frontend::Renderer renderer;
  renderer.prepaint(mesh);
  ASSERT_TRUE(renderer.init());
  EXPECT_EQ(paints.load(), 1);
  EXPECT_EQ(renderer.counters().texturesUploaded, 1u);
  frontend::MeshLibrary library;
  library.add(mesh);
  frontend::DrawList list;
  list.items.push_back({"test:prepainted", Mat4(1), Vec4(1), false, 0, "", false});
  renderer.draw(list, library, lookingDownAt(Vec3(0)), window.width(), window.height(), {});
  EXPECT_EQ(paints.load(), 1) << "the picture was painted again";
  EXPECT_EQ(renderer.counters().texturesUploaded, 1u) << "the picture went up again";
  const Vec4 middle = window.readPixels().at(window.width() / 2, window.height() / 2);
  EXPECT_GT(middle.z, middle.x * 3 + 0.1f) << "the quad does not show its blue picture";
}

// A scene far wider than its view (a ring of stations round a camera) has a
// sun that names where its shadows matter: a cube standing far from the
// scene's middle casts its shadow there, which it does not when the map is
// spread over the whole scene.
TEST_F(WindowTest, ASunThatNamesItsReachShadesWhatStandsThereInAWideScene) {
  frontend::Renderer renderer;
  ASSERT_TRUE(renderer.init());
  frontend::MeshLibrary library;
  addGroundAndCube(library);
  const int w = window.width(), h = window.height();
  const Vec3 far(300, 0, 0);
  const frontend::Camera3D camera = lookingDownAt(far);
  const Vec3 shaded = far + Vec3(0.9f, 0, -0.3f);  // beside the cube, away from the sun
  const auto brightnessAfter = [&](float reach) {
    frontend::DrawList list;
    // A ground eight hundred across that casts: the light's box fitted to
    // the casters spreads its map over all of it.
    list.items.push_back({"test:ground", glm::scale(glm::translate(Mat4(1), Vec3(0, -0.05f, 0)), Vec3(800, 0.1f, 800)),
                          Vec4(1), true, 0, ""});
    list.items.push_back({"test:cube", glm::translate(Mat4(1), far + Vec3(0, 1, 0)), Vec4(0.8f, 0.2f, 0.2f, 1), true, 0, ""});
    list.sceneBounds = {Vec3(-400, -0.1f, -400), Vec3(400, 2, 400)};
    list.hasBounds = true;
    list.hasLight = true;
    list.toLight = frontend::Renderer::lightDirection();
    list.shadowCentre = far;
    list.shadowReach = reach;
    renderer.draw(list, library, camera, w, h, {});
    const Vec4 clip = camera.projection * camera.view * Vec4(shaded, 1);
    const Vec4 c = window.readPixels().at(static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * w),
                                          static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * h));
    return c.x + c.y + c.z;
  };
  const float spread = brightnessAfter(0), focused = brightnessAfter(5);
  EXPECT_LT(focused, spread - 0.15f) << "the cube casts no shadow where the sun says its shadows matter";
}

TEST(Replay, ASeededSessionPlaysBackToTheSamePicture) {
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
  const auto dir = std::filesystem::temp_directory_path() / ("s3d-replay-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A press over the middle of the board at frame 5: the die flies, lands
  // and the token walks; frame times vary from frame to frame, as a
  // person's would.
  {
    std::ofstream input(dir / "session.input");
    input << "snakes3d-input 1\n";
    for (int f = 0; f < 120; ++f) {
      input << "frame " << f << " " << (f % 3 == 0 ? 0.021 : 0.0155) << "\n";
      if (f == 5) input << "move 700 330\ndown 0\n";
      if (f == 7) input << "up 0\n";
    }
  }
  std::string pictures[2];
  for (int run = 0; run < 2; ++run) {
    std::string output;
    const auto shot = dir / fmt::format("shot{}.png", run);
    const int status = runGame("--data-dir '" + dir.string() + "' --no-services --log-level warn --scene boardGame --seed 4 " +
                                   "--replay-input '" + (dir / "session.input").string() + "' --frames 100 --screenshot '" +
                                   shot.string() + "'",
                               output);
    ASSERT_EQ(status, 0) << output;
    pictures[run] = readFile(shot);
    ASSERT_FALSE(pictures[run].empty()) << output;
  }
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the replayed sessions drew different pictures";
  std::filesystem::remove_all(dir);
}

// SDL's video starts once: the display probe's start is the one the window
// opens with, and closing the window leaves none running.
TEST(DisplayProbe, TheWindowTakesOverTheProbesVideoAndClosingStopsIt) {
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the probe let the video go, so the window starts it again";
  EXPECT_TRUE(frontend::Window::displayAvailable(reason)) << "a second probe before the window opens";
  {
    frontend::Window window;
    frontend::WindowOptions options;
    options.frameCap = 0;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the video outlives the window";
}

TEST(NoDisplay, TheGameSaysSoAndPlaysHeadless) {
  const auto dir = std::filesystem::temp_directory_path() / ("s3d-nodisplay-" + std::to_string(::getpid()));
  for (const std::string args : {"--scene boardGame --frames 20", ""}) {
    std::string output;
    const int status = runWithoutDisplay("--data-dir '" + dir.string() + "' --log-level warn " + args, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("snakes3d: no display"), std::string::npos) << output;
    EXPECT_NE(output.find("headless"), std::string::npos) << output;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
