// What the renderer is asked to draw for the board scene, read from the
// scene without a window: the board's ladders and snakes follow the table
// and its markers, the die's value plane stays invisible, every token is a
// figure, and listing never changes the scene.
#include "board/BoardModel.h"
#include "board/GameConfi.h"
#include "frontend/DrawList.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "online/UserSelectionUIHandler.h"
#include "platform/core/Scene.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Pulse.h"
#include "platform/render/Shapes.h"
#include "scenes/OnlineScenes.h"
#include "scenes/SelectionScene.h"
#include "support/BoardFixture.h"
#include "support/EngineTest.h"
#include "support/FakeRoomService.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace s3d;

namespace {

class DrawListTest : public s3d::testing::BoardTest {};

std::size_t count(const frontend::DrawList& list, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(list.items.begin(), list.items.end(), [&](const frontend::DrawItem& i) {
    return i.mesh.starts_with(prefix);
  }));
}

TEST_F(DrawListTest, TheBoardSceneListsItsModels) {
  loadBoard();
  frontend::MeshLibrary library;
  const frontend::DrawList list = buildDrawList(library);
  EXPECT_EQ(count(list, "board"), 1u);
  EXPECT_EQ(count(list, "ladder:"), 8u);
  EXPECT_EQ(count(list, "snake:"), 8u);
  EXPECT_EQ(count(list, "rim:"), 4u);
  EXPECT_EQ(count(list, "die:"), 1u);
  EXPECT_GT(count(list, "figure:"), 0u);
  for (const frontend::DrawItem& item : list.items) {
    EXPECT_NE(item.object, "setDiceValuePlne") << "the die's value plane must stay invisible";
    if (item.mesh.starts_with("ladder:") || item.mesh.starts_with("snake:")) {
      EXPECT_TRUE(item.object.starts_with("ladder model") || item.object.starts_with("snake model")) << item.object;
    }
    EXPECT_NE(library.find(item.mesh), nullptr) << item.mesh;
  }
  // The die's mesh carries all six faces its markers name.
  const auto die = std::find_if(list.items.begin(), list.items.end(), [](const auto& i) { return i.mesh.starts_with("die:"); });
  for (int v = 1; v <= 6; ++v) EXPECT_NE(die->mesh.find(fmt::format(":{}@", v)), std::string::npos) << v;
  ASSERT_TRUE(list.hasBounds);
  EXPECT_LT(list.sceneBounds.min.x, 0.5f);
  EXPECT_GT(list.sceneBounds.max.x, 10.5f);
}

// The scene lays a model for each link of the game's table, from the box a
// token lands on to the box of the link's marker, and the model spans them.
TEST_F(DrawListTest, TheLaddersAndSnakesFollowTheTableAndItsMarkers) {
  loadBoard();
  frontend::MeshLibrary library;
  const frontend::DrawList list = buildDrawList(library);
  int links = 0;
  for (int box = 1; box <= boardModel::kLastBox; ++box) {
    const std::string entry = GameConfi::checkForLadderOrSnake(boardModel::columnOf(box), boardModel::rowOf(box));
    if (entry.empty()) continue;
    ++links;
    SCOPED_TRACE(entry);
    const GameObject* marker = GameObject::find(entry);
    ASSERT_NE(marker, nullptr);
    const int to = boardModel::boxAt(marker->transform().position());
    const bool ladder = entry.starts_with("ladder");
    EXPECT_EQ(ladder, to > box) << "ladders climb, snakes drop";
    const std::string name = fmt::format("{} model {}-{}", ladder ? "ladder" : "snake", box, to);
    const auto item = std::find_if(list.items.begin(), list.items.end(), [&](const auto& i) { return i.object == name; });
    ASSERT_NE(item, list.items.end()) << name << " is not drawn";
    const frontend::Bounds b = library.find(item->mesh)->bounds();
    for (const int end : {box, to}) {
      const Vec3 p(item->model * Vec4(boardModel::positionOf(end), 1));
      EXPECT_GE(p.x, b.min.x - 0.35f);
      EXPECT_LE(p.x, b.max.x + 0.35f);
      EXPECT_GE(p.z, b.min.z - 0.35f);
      EXPECT_LE(p.z, b.max.z + 0.35f);
    }
  }
  EXPECT_EQ(links, 16);
}

TEST_F(DrawListTest, ListingLeavesTheSceneAsItWas) {
  loadBoard();
  std::vector<std::tuple<std::string, Vec3, bool>> was;
  for (const auto& o : Engine::get().objects()) was.emplace_back(o->name(), o->transform().position(), o->activeSelf());
  frontend::MeshLibrary library;
  for (int i = 0; i < 3; ++i) buildDrawList(library);
  ASSERT_EQ(Engine::get().objects().size(), was.size());
  for (std::size_t i = 0; i < was.size(); ++i) {
    const auto& o = Engine::get().objects()[i];
    EXPECT_EQ(o->name(), std::get<0>(was[i]));
    EXPECT_EQ(o->transform().position(), std::get<1>(was[i]));
    EXPECT_EQ(o->activeSelf(), std::get<2>(was[i]));
  }
}

TEST_F(DrawListTest, TextOutsideACanvasStandsInTheWorld) {
  // A nickname over a model is a label in the world; the same text under a
  // canvas is the canvas's, drawn with the widgets.
  GameObject& model = createObject("chosenModel");
  model.transform().setPosition({2, 0, 3});
  GameObject& nickname = createObject("nickname", &model.transform());
  nickname.transform().setLocalPosition({0, 1.2f, 0});
  nickname.addComponent<Text>("Ada").setFontSize(30);
  GameObject& canvas = createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& caption = createObject("caption", &canvas.transform());
  caption.addComponent<RectTransform>();
  caption.addComponent<Text>("Menu");
  frontend::MeshLibrary library;
  const frontend::DrawList list = buildDrawList(library);
  ASSERT_EQ(list.labels.size(), 1u);
  EXPECT_EQ(list.labels[0].text, "Ada");
  EXPECT_EQ(list.labels[0].position, Vec3(2, 1.2f, 3));
  EXPECT_FLOAT_EQ(list.labels[0].fontSize, 30);
  // Hidden with its model, it is not drawn.
  model.setActive(false);
  EXPECT_TRUE(buildDrawList(library).labels.empty());
}

// The selections' sun rides on their cameras, so the models they face are
// lit from the front, above and the left wherever the camera turns; the
// board keeps the renderer's own sun.
TEST_F(DrawListTest, TheSelectionsLightWhatTheirCamerasFaceAndTheBoardKeepsItsSun) {
  frontend::MeshLibrary library;
  loadBoard();
  EXPECT_FALSE(buildDrawList(library).hasLight);

  s3d::testing::FakeRoomService room;
  for (const char* scene : {scenes::kSelectionScene, scenes::kOnlineSelectionScene}) {
    SCOPED_TRACE(scene);
    SceneManager::loadScene(scene);
    run.frames(3);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    for (const float heading : {0.0f, 90.0f, 180.0f, 270.0f}) {
      SCOPED_TRACE(heading);
      camera->transform().setEulerAngles({0, heading, 0});
      const frontend::DrawList list = buildDrawList(library);
      ASSERT_TRUE(list.hasLight);
      const Transform& eye = camera->transform();
      EXPECT_GT(glm::dot(list.toLight, -eye.forward()), 0.5f) << "the models' fronts are not in the sun";
      EXPECT_GT(glm::dot(list.toLight, eye.up()), 0.3f) << "the sun is not high";
      EXPECT_LT(glm::dot(list.toLight, eye.right()), -0.1f) << "the sun is not on the left";
      EXPECT_NEAR(glm::length(list.toLight), 1.0f, 1e-4f);
    }
  }
}

// Each side's name label, moved over the model that side chose, stands just
// over that model's head, in its middle; and the horse, long and narrow,
// shows its length rather than its chest.
TEST_F(DrawListTest, TheOnlineNameLabelsStandOverTheChosenModelsHeads) {
  s3d::testing::FakeRoomService room;
  SceneManager::loadScene(scenes::kOnlineSelectionScene);
  run.frames(3);
  auto* screen = GameObject::find("UserSelectionUIHandler")->getComponent<UserSelectionUIHandler>();
  frontend::MeshLibrary library;
  const auto figureBounds = [&](const frontend::DrawList& list, const std::string& name) {
    frontend::Bounds b{Vec3(1e9f), Vec3(-1e9f)};
    for (const frontend::DrawItem& item : list.items) {
      if (item.object != name + " figure") continue;
      const frontend::Bounds m = library.find(item.mesh)->bounds();
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? m.max.x : m.min.x, (i & 2) ? m.max.y : m.min.y, (i & 4) ? m.max.z : m.min.z);
        const Vec3 p(item.model * Vec4(corner, 1));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
      }
    }
    return b;
  };
  const auto check = [&](GameConfi::GameChars character) {
    SCOPED_TRACE(gameCharName(character));
    const frontend::DrawList list = buildDrawList(library);
    const frontend::Bounds figure = figureBounds(list, gameCharName(character));
    ASSERT_LT(figure.min.y, figure.max.y) << "the model is not drawn";
    const Vec3 label = screen->user1Txt->transform().position();
    EXPECT_NEAR(label.x, (figure.min.x + figure.max.x) / 2, 0.25f);
    EXPECT_GT(label.y, figure.max.y + 0.05f) << "the label stands in the model";
    EXPECT_LT(label.y, figure.max.y + 0.5f) << "the label floats far over the model";
  };
  check(GameConfi::charPlayer1);  // where the side starts
  for (int c = 0; c < GameConfi::kCharacterCount; ++c) {
    const auto character = static_cast<GameConfi::GameChars>(c);
    if (character == GameConfi::charPlayer2) continue;
    screen->tapCharacter(character);
    run.frames(1);
    ASSERT_EQ(GameConfi::charPlayer1, character);
    check(character);
  }

}

// The horse is long and narrow: square on it shows only its chest and a
// column of neck, so the selections stand it three-quarters on; the others
// face their camera.
TEST_F(DrawListTest, TheHorseStandsThreeQuartersOnInTheSelections) {
  s3d::testing::FakeRoomService room;
  for (const char* scene : {scenes::kSelectionScene, scenes::kOnlineSelectionScene}) {
    SCOPED_TRACE(scene);
    SceneManager::loadScene(scene);
    run.frames(3);
    const Vec3 eye = Camera::main()->transform().position();
    int horses = 0;
    for (const auto& owned : Engine::get().objects()) {
      const auto* renderer = owned->getComponent<MeshRenderer>();
      if (!renderer || !renderer->figure()) continue;
      const Transform& t = owned->transform();
      // The carousels' models and the online row are seen straight ahead;
      // the stations around the viewer from where the camera stands.
      const bool inRow = scene == std::string(scenes::kOnlineSelectionScene) ||
                         (t.parent() && t.parent()->gameObject().name().ends_with("Chars"));
      const Vec3 toEye = inRow ? -Camera::main()->transform().forward() : eye - t.position();
      const Vec3 facing(t.forward().x, 0, t.forward().z);
      const Vec3 ahead(toEye.x, 0, toEye.z);
      const float degrees =
          glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(facing), glm::normalize(ahead)), -1.0f, 1.0f)));
      if (renderer->figure()->name == "Horse") {
        ++horses;
        EXPECT_GT(degrees, 25) << owned->name();
        EXPECT_LT(degrees, 65) << owned->name();
      } else {
        EXPECT_LT(degrees, 5) << owned->name();
      }
    }
    EXPECT_GT(horses, 0);
  }
}

}  // namespace

namespace {

class RenderComponents : public s3d::testing::EngineTest {};

// What the list carries is what the components say: the mesh's key, the
// colour, shadows cast and received, and glow; a primitive cube takes its collider's size; a
// pulse moves its model; a renderer without a mesh draws nothing.
TEST_F(RenderComponents, TheListHoldsWhatTheComponentsSay) {
  GameObject& glowing = createObject("glowing");
  glowing.transform().setPosition({1, 2, 3});
  auto& renderer = glowing.addComponent<MeshRenderer>(
      Mesh::lazy("test:glowing", [] { return s3d::box({1, 1, 1}, Vec4(1)); }), Color{0.5f, 0.25f, 1, 1});
  renderer.setCastShadows(false);
  renderer.setGlow(0.6f);
  renderer.setReceiveShadows(false);
  GameObject& wall = createObject("wall");
  wall.addComponent<MeshRenderer>("cube");
  wall.addComponent<BoxCollider>(Vec3(4, 2, 0.5f));
  GameObject& burst = createObject("burst");
  burst.addComponent<MeshRenderer>("sphere");
  auto& pulse = burst.addComponent<Pulse>();
  createObject("nothing").addComponent<MeshRenderer>(Mesh());

  frontend::MeshLibrary library;
  const frontend::DrawList list = buildDrawList(library);
  ASSERT_EQ(list.items.size(), 3u);
  const auto item = [&](const std::string& object) {
    return *std::find_if(list.items.begin(), list.items.end(), [&](const auto& i) { return i.object == object; });
  };
  EXPECT_EQ(item("glowing").mesh, "test:glowing");
  EXPECT_EQ(item("glowing").tint, Vec4(0.5f, 0.25f, 1, 1));
  EXPECT_FALSE(item("glowing").castShadows);
  EXPECT_FALSE(item("glowing").receiveShadows);
  EXPECT_TRUE(item("wall").castShadows);
  EXPECT_TRUE(item("wall").receiveShadows);
  EXPECT_FLOAT_EQ(item("glowing").glow, 0.6f);
  EXPECT_EQ(Vec3(item("glowing").model[3]), Vec3(1, 2, 3));
  EXPECT_EQ(item("wall").mesh, "cube");
  EXPECT_NEAR(glm::length(Vec3(item("wall").model[0])), 4, 1e-5f);
  EXPECT_NEAR(glm::length(Vec3(item("wall").model[2])), 0.5f, 1e-5f);
  EXPECT_EQ(item("burst").mesh, "sphere");
  // Without its pulse the sphere stands unturned at its own size.
  pulse.setEnabled(false);
  const frontend::DrawList still = buildDrawList(library);
  const auto stillBurst =
      *std::find_if(still.items.begin(), still.items.end(), [](const auto& i) { return i.object == "burst"; });
  EXPECT_EQ(stillBurst.model, Mat4(1));
}

}  // namespace
