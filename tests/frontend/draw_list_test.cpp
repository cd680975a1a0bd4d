// What the renderer is asked to draw for the board scene, read from the
// scene without a window: the board's ladders and snakes follow the table
// and its markers, the die's value plane stays invisible, every token is a
// figure, and listing never changes the scene.
#include "board/BoardModel.h"
#include "frontend/DrawList.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/BoardFixture.h"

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
    EXPECT_FALSE(item.object.starts_with("ladder model") || item.object.starts_with("snake model"))
        << item.object << ": the table draws the ladders and snakes, not their stand-ins";
    EXPECT_NE(library.find(item.mesh), nullptr) << item.mesh;
  }
  // The die's mesh carries all six faces its markers name.
  const auto die = std::find_if(list.items.begin(), list.items.end(), [](const auto& i) { return i.mesh.starts_with("die:"); });
  for (int v = 1; v <= 6; ++v) EXPECT_NE(die->mesh.find(fmt::format(":{}@", v)), std::string::npos) << v;
  ASSERT_TRUE(list.hasBounds);
  EXPECT_LT(list.sceneBounds.min.x, 0.5f);
  EXPECT_GT(list.sceneBounds.max.x, 10.5f);
}

TEST_F(DrawListTest, AMovedMarkerRedrawsItsLadder) {
  loadBoard();
  frontend::MeshLibrary library;
  const frontend::DrawList before = buildDrawList(library);
  const auto has = [](const frontend::DrawList& l, const std::string& key) {
    return std::any_of(l.items.begin(), l.items.end(), [&](const auto& i) { return i.mesh == key; });
  };
  EXPECT_TRUE(has(before, "ladder:1-38"));
  GameObject::find("ladder1_38")->transform().setPosition(boardModel::positionOf(50));
  const frontend::DrawList after = buildDrawList(library);
  EXPECT_FALSE(has(after, "ladder:1-38"));
  EXPECT_TRUE(has(after, "ladder:1-50"));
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

}  // namespace
