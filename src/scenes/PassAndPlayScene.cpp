/*
 * Builds the set-up screen for a game on one device: a row of controls for each seat, then the
 * rules line and two rows of buttons. The PassAndPlay script is made first, so that buttons can be
 * bound to it by operation name. It receives the name fields, text lines and seat buttons through
 * its own fields, which is how it reaches them later.
 */
#include "scenes/PassAndPlayScene.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Camera.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "screens/PassAndPlay.h"

#include <string>

using namespace s3d;

namespace scenes {
namespace {

void buildPassAndPlay() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 1, -10});
  camera.addComponent<Camera>().setBackgroundColor({0.557f, 0.788f, 0.941f, 1});

  auto& screen = createObject("PassAndPlay").addComponent<PassAndPlay>();
  GameObject& ui = kit::canvas("PassAndPlayCanvas");
  GameObject& main = kit::panel(ui, "passAndPlayPanel", {0.5f, 0.5f}, {0, 0}, {1100, 660});
  kit::label(main, "title", "Pass and play", {0.5f, 1}, {0, -40}, {1000, 56}, 44);

  for (int seat = 0; seat < PassAndPlay::kMaxSeats; ++seat) {
    // Rows step down by 64 from -110, so the fourth is centred at -302 and ends at -328. The rules
    // line begins at -355; a fifth row, ending at -392, would run into it.
    const float y = -110.0f - 64.0f * static_cast<float>(seat);
    // Operation and object names count seats from 1, while the script's arrays count from 0: seat
    // 0 is bound to "onSeatCharacter1". The number has to be part of the name because this form of
    // kit::button passes no argument.
    const std::string n = std::to_string(seat + 1);
    const auto i = static_cast<std::size_t>(seat);
    // The seat's name, typed as the lobby's online name is.
    GameObject& nameBox = kit::panel(main, "seatName" + n, {0.5f, 1}, {-400, y}, {200, 52}, Color::white());
    screen.nameFields[i] = nameBox.addComponent<InputField>();
    Text& line = kit::label(main, "seatLine" + n, "", {0.5f, 1}, {-80, y}, {420, 52}, 26);
    line.setAlignment(TextAlign::Left);
    screen.seatLines[i] = line;
    screen.characterButtons[i] = kit::button(main, screen, "onSeatCharacter" + n, "Character", {0.5f, 1}, {200, y},
                                             {190, 52}, kit::kSecondary);
    screen.kindButtons[i] = kit::button(main, screen, "onSeatKind" + n, "Person / computer", {0.5f, 1}, {410, y},
                                        {210, 52}, kit::kSecondary);
  }

  // Starts empty, like the seat lines; the reference stored below lets the script fill it in.
  Text& rules = kit::label(main, "rulesLine", "", {0.5f, 1}, {0, -390}, {1040, 70}, 22);
  screen.rulesLine = rules;
  const float row1 = -470;
  const float row2 = -535;
  kit::button(main, screen, "onSeats", "Seats", {0.5f, 1}, {-400, row1}, {240, 54}, kit::kSecondary);
  kit::button(main, screen, "onSixAgain", "Six again", {0.5f, 1}, {-135, row1}, {240, 54}, kit::kSecondary);
  kit::button(main, screen, "onBounce", "Bounce", {0.5f, 1}, {135, row1}, {240, 54}, kit::kSecondary);
  kit::button(main, screen, "onStartNeed", "To leave the start", {0.5f, 1}, {400, row1}, {240, 54},
              kit::kSecondary);
  kit::button(main, screen, "onFirstPlayer", "First to throw", {0.5f, 1}, {-400, row2}, {240, 54},
              kit::kSecondary);
  kit::button(main, screen, "onSpeed", "Speed", {0.5f, 1}, {-135, row2}, {240, 54}, kit::kSecondary);
  kit::button(main, screen, "onBack", "Back", {0.5f, 1}, {135, row2}, {240, 54}, kit::kSecondary);
  kit::button(main, screen, "onPlay", "Play", {0.5f, 1}, {400, row2}, {240, 54});
}

}  // namespace

// The name must match entry 7 of buildIndexTable.
void registerPassAndPlayScene() { SceneManager::registerScene(kPassAndPlayScene, buildPassAndPlay); }

}  // namespace scenes
