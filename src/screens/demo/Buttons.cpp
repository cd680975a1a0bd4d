/*
 * Draws the clip buttons and hands the pressed one's name straight to the animation, so a label
 * must match its clip exactly.
 */
#include "screens/demo/Buttons.h"

#include "platform/log/Log.h"
#include "platform/ui/Gui.h"

#include <string>

using namespace s3d;

void Buttons::onGui(Gui& gui) {
  // Looked up again on each call, so a changed horseObj takes effect at once.
  anim = horseObj ? horseObj->getComponent<Animation>() : nullptr;
  gui.beginHorizontal("box");
  for (const char* clip : kClips) {
    if (!gui.button(clip)) continue;
    if (!anim) {
      log::warn("Buttons: the horse has no animation to play \"{}\"", clip);
      continue;
    }
    anim->crossFade(clip);
    if (std::string(clip) == "ideal") {
      log::debug("Buttons: animation on \"{}\", playing \"{}\"", anim->gameObject().name(), anim->playingClip());
    }
  }
  gui.endHorizontal();
}
