/*
 * Works out which character the camera shows and makes the arrows, confirm control and caption
 * agree with it. The answer comes from characterInView, which asks the camera for a station first
 * and then the chosen stage's carousel. Nothing is remembered between frames, so a change of stage
 * needs no notice.
 */
#include "screens/SelectionInView.h"

#include "screens/Camera_Rotate.h"
#include "screens/CharSelection.h"
#include "screens/CharacterNames.h"
#include "screens/Rotate_Me.h"

using namespace s3d;

namespace {

void showIfChanged(const Ref<GameObject>& object, bool value) {
  // Writes only on a difference, so a call per frame does not repeat setActive.
  if (GameObject* o = object.get(); o && o->activeSelf() != value) o->setActive(value);
}

}  // namespace

bool SelectionInView::characterInView(GameConfi::GameChars& out) const {
  Camera_Rotate* camera = viewer.get();
  if (!camera || camera->turning()) return false;
  if (Rotate_Me* station = camera->stationInView()) {
    out = station->myChar;
    return true;
  }
  // No station in view means the camera faces the carousel.
  const Stage& stage = opponent.group && opponent.group->activeSelf() ? opponent : player;
  CharSelection* carousel = stage.carousel.get();
  return carousel && carousel->centredCharacter(out);
}

void SelectionInView::lateUpdate() {
  // After every script of the frame: the carousels and the viewer have
  // taken this frame's presses.
  Camera_Rotate* camera = viewer.get();
  if (!camera) return;
  const bool opponentsTurn = opponent.group && opponent.group->activeSelf();
  const Stage& stage = opponentsTurn ? opponent : player;
  const bool facingCarousel = !camera->turning() && !camera->stationInView();
  showIfChanged(stage.arrows, facingCarousel);
  GameConfi::GameChars inView{};
  const bool seen = characterInView(inView);
  // The same character stays confirmable on the player's own stage.
  const bool taken = opponentsTurn && seen && inView == GameConfi::charPlayer1;
  showIfChanged(stage.confirm, seen && !taken);
  if (Text* text = caption.get()) {
    std::string line = seen ? characterTitle(inView) : std::string();
    if (taken) line += " is your character";
    if (text->text() != line) text->setText(line);
  }
}
