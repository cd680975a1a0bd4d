// What a player reads on every prompt, measured on the screenshot: each
// prompt alone over its dimmed screen, and every text on it (panel texts
// and button captions) at 4.5:1 or more against what it stands on.
#include "WindowShotTest.h"
#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/MenuScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace s3d;

namespace {

float linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(Vec4 c) { return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z); }
float contrast(Vec4 a, Vec4 b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

class PanelContrastTest : public s3d::testing::WindowShotTest {
 protected:
  void SetUp() override {
    WindowShotTest::SetUp();
    openWindow(1280, 720);
  }

  // The prompts of the scene: the full-screen dimmed backdrops.
  static std::vector<GameObject*> prompts() {
    std::vector<GameObject*> found;
    for (const auto& o : Engine::get().objects()) {
      const auto* image = o->getComponent<s3d::Image>();
      if (!o->isPendingDestroy() && image && image->sprite() == "backdrop") found.push_back(o.get());
    }
    return found;
  }

  // The text's measured contrast: its box's most common colour is what it
  // stands on, its ink the pixel closest to the text's colour.
  static float measured(const frontend::Image& shot, const Text& text, Vec4& ground, Vec4& ink) {
    const ScreenRect r = text.gameObject().getComponent<RectTransform>()->screenRect();
    std::map<std::uint32_t, int> counts;
    std::vector<Vec4> pixels;
    for (int y = static_cast<int>(r.min.y) + 1; y < static_cast<int>(r.max.y) - 1; ++y) {
      for (int x = static_cast<int>(r.min.x) + 1; x < static_cast<int>(r.max.x) - 1; ++x) {
        const Vec4 c = pixel(shot, x, y);
        pixels.push_back(c);
        const auto key = static_cast<std::uint32_t>(c.x * 63) << 12 | static_cast<std::uint32_t>(c.y * 63) << 6 |
                         static_cast<std::uint32_t>(c.z * 63);
        ++counts[key];
      }
    }
    if (pixels.empty()) return 0;
    const auto mode = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    ground = Vec4(((mode->first >> 12) & 63) / 63.0f, ((mode->first >> 6) & 63) / 63.0f, (mode->first & 63) / 63.0f, 1);
    // The glyphs' cores hold the text's own colour; a shadow or outline
    // around them does not count as the text.
    const Color want = text.color();
    float nearest = 1e9f;
    for (const Vec4& c : pixels) {
      const float d = glm::length(Vec3(c) - Vec3(want.r, want.g, want.b));
      if (d < nearest) nearest = d, ink = c;
    }
    return contrast(ink, ground);
  }

  void checkEveryPrompt(const std::string& scene) {
    SceneManager::loadScene(scene);
    frames(3);
    const std::vector<GameObject*> all = prompts();
    ASSERT_FALSE(all.empty());
    for (GameObject* prompt : all) {
      SCOPED_TRACE(scene + ": " + prompt->name());
      for (GameObject* other : all) other->setActive(other == prompt);
      frames(2);
      const frontend::Image shot = capture();
      if (const char* keep = std::getenv("S3D_KEEP_SHOTS")) {
        frontend::writePng(shot, std::string(keep) + "/" + scene + "-" + prompt->name() + ".png");
      }
      int checked = 0;
      for (const auto& o : Engine::get().objects()) {
        const auto* text = o->getComponent<Text>();
        if (!text || !text->enabled() || text->text().empty() || !o->activeInHierarchy()) continue;
        if (!o->transform().isChildOf(prompt->transform())) continue;
        Vec4 ground(0), ink(0);
        const float k = measured(shot, *text, ground, ink);
        EXPECT_GE(k, 4.5f) << "\"" << text->text() << "\" on " << o->transform().parent()->gameObject().name()
                           << ": ink " << ink.x << "," << ink.y << "," << ink.z << " on " << ground.x << ","
                           << ground.y << "," << ground.z;
        ++checked;
      }
      EXPECT_GT(checked, 0) << "no text measured";
      prompt->setActive(false);
    }
  }
};

TEST_F(PanelContrastTest, EveryTextOnTheMainMenusPromptsReads) { checkEveryPrompt(scenes::kMenuScene); }
TEST_F(PanelContrastTest, EveryTextOnTheBoardsPromptsReads) { checkEveryPrompt("boardGame"); }

}  // namespace
