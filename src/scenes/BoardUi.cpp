#include "scenes/BoardUi.h"

#include "board/MainGameObject.h"
#include "board/UserInfoText.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/PlayersPanel.h"

#include <memory>

using namespace s3d;

namespace scenes::board {
namespace {

constexpr float kBannerSeconds = 1.5f;

GameObject& element(const char* name, GameObject& parent, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject& e = createObject(name, &parent.transform());
  e.addComponent<RectTransform>().place(anchor, position, size);
  return e;
}

Text& label(const char* name, GameObject& parent, Vec2 anchor, Vec2 position, Vec2 size, const char* text,
            float fontSize) {
  auto& t = element(name, parent, anchor, position, size).addComponent<Text>(text);
  t.setFontSize(fontSize);
  return t;
}

void plate(const char* name, GameObject& parent, Vec2 anchor, Vec2 position, Vec2 size) {
  auto& image = element(name, parent, anchor, position, size).addComponent<Image>();
  image.setColor({0, 0, 0, 0.55f});
  image.setRaycastTarget(false);
}

std::shared_ptr<const AnimatorController> bannerAnimator() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = "bannerHidden";
    c->states = {
        {"bannerHidden", {"bannerHidden", 1.0f, true}},
        {"tstAnim", {"tstAnim", kBannerSeconds, false}},
    };
    c->parameters = {{"setToPlayText", AnimatorParameterType::Bool, 0}};
    // Back to hidden once the text is taken away.
    c->transitions = {{"tstAnim", "bannerHidden", {{"setToPlayText", ConditionMode::IfNot, 0}}, 0.1f}};
    return std::shared_ptr<const AnimatorController>(c);
  }();
  return controller;
}

}  // namespace

void buildBoardUi(MainGameObject& controller) {
  GameObject& canvas = createObject("Canvas");
  canvas.addComponent<Canvas>();

  // Against the computer side 1 may throw at once, so the turn line opens
  // with the player's turn.
  // The white HUD texts stand over the bright boxes; a dark plate under
  // each group keeps them readable. The plates let taps through to the board.
  plate("userInfoPlate", canvas, {0.5f, 1}, {0, -40}, {560, 56});
  plate("lastBoxPlate", canvas, {0, 1}, {110, -58}, {160, 84});
  plate("diceValuePlate", canvas, {1, 1}, {-110, -58}, {160, 84});
  controller.userInfoText = label("userInfoText", canvas, {0.5f, 1}, {0, -40}, {640, 56}, "It's Your Turn", 34);
  controller.turnClockText = label("turnClockText", canvas, {0.5f, 1}, {0, -90}, {200, 44}, "", 30);
  label("lastBoxCaption", canvas, {0, 1}, {110, -40}, {200, 30}, "Last box", 20);
  controller.playersLastBoxValue = label("playersLastBoxValue", canvas, {0, 1}, {110, -75}, {200, 40}, "0", 30);
  label("diceValueCaption", canvas, {1, 1}, {-110, -40}, {200, 30}, "Die", 20);
  controller.diceValueTextBox = label("diceValueTextBox", canvas, {1, 1}, {-110, -75}, {200, 40}, "---", 30);

  // The players' panel under the last box: a row per seat, as many rows as
  // a game may seat; the rows of empty seats stay hidden.
  GameObject& players = element("playersPanel", canvas, {0, 1}, {160, -112 - 2 * 64}, {260, 4 * 64});
  auto& panel = players.addComponent<PlayersPanel>();
  panel.controller = controller;
  for (int i = 0; i < PlayersPanel::kMaxSeats; ++i) {
    GameObject& row = element("playerRow", players, {0, 1}, {130, -32 - 64.0f * i}, {260, 58});
    auto& rowPlate = row.addComponent<Image>();
    rowPlate.setColor({0, 0, 0, 0.62f});
    rowPlate.setRaycastTarget(false);
    auto& swatch = element("playerSwatch", row, {0, 0.5f}, {20, 0}, {24, 24}).addComponent<Image>();
    swatch.setRaycastTarget(false);
    Text& name = label("playerName", row, {0, 1}, {146, -16}, {208, 26}, "", 20);
    name.setAlignment(TextAlign::Left);
    Text& box = label("playerBox", row, {0, 0}, {146, 16}, {208, 26}, "", 18);
    box.setAlignment(TextAlign::Left);
    panel.rows.push_back({row, swatch, name, box});
  }

  // The banner: a band across the middle that the animator shows while its
  // text is up.
  GameObject& banner = element("turnBanner", canvas, {0.5f, 0.5f}, {0, 80}, {720, 110});
  banner.addComponent<Image>("bannerBand").setRaycastTarget(false);
  banner.addComponent<Animator>(bannerAnimator());
  auto& bannerText = label("turnBannerText", banner, {0.5f, 0.5f}, {0, 0}, {700, 100}, "", 48);
  auto& info = banner.addComponent<UserInfoText>();
  info.textAnim = *banner.getComponent<Animator>();
  info.tst = {"tstAnim", kBannerSeconds, false};
  info.textObjVal = bannerText;
  info.turns = controller.turnCycle();

  GameObject& pause = element("pauseButton", canvas, {1, 0}, {-60, 60}, {80, 80});
  pause.addComponent<Image>("pauseIcon");
  pause.addComponent<Button>().bind(controller, "pausePlayToggleGame");

  // Shown while the game is paused; a click resumes it.
  GameObject& resume = element("playBUtton", canvas, {0.5f, 0.5f}, {0, -60}, {160, 160});
  controller.playBUtton = resume.addComponent<Image>("resumeIcon");
  resume.addComponent<Button>().bind(controller, "pausePlayToggleGame");

  // Opens the online match's settings panel, which the overlay screens own.
  GameObject& settings = element("settingsButton", canvas, {1, 0}, {-160, 60}, {80, 80});
  settings.addComponent<Image>("settingsIcon");
  settings.addComponent<Button>();
  controller.settingsButton = settings;
}

}  // namespace scenes::board
