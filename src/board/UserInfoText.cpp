#include "board/UserInfoText.h"

#include "board/TurnCycle.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

using namespace s3d;

UserInfoText::UserInfoText(GameObject& owner) : Script(owner) {
  registerRoutine("startTextAnim", [this](Values parms) { return startTextAnim(std::move(parms)); });
}

void UserInfoText::awake() {
  // Published on creation: the turn controller may start a banner from its
  // own first frame, before this script's.
  myObj = this;
}

void UserInfoText::startTextAnimation(const std::string& textVal, bool waitAndDisplay) {
  startRoutine("startTextAnim", {makeValue(textVal), makeValue(waitAndDisplay ? "True" : "False")});
}

Routine UserInfoText::startTextAnim(Values parms) {
  if (parms.size() != 2 || !std::holds_alternative<std::string>(parms[0]) ||
      !std::holds_alternative<std::string>(parms[1])) {
    log::error("startTextAnim needs a text and a wait flag as text; got {} arguments", parms.size());
    co_return;
  }
  const std::string text = std::get<std::string>(parms[0]);
  if (std::get<std::string>(parms[1]) == "True") {
    co_await WaitForSeconds{1.3f};
  } else {
    co_await NextFrame{};
  }
  if (textAnim) textAnim->setBool("setToPlayText", true);
  // The text is shown all the same, but the tap opens only for a throw
  // still to come: the player may already have thrown for this turn while
  // "No move" was up, and that die may still be rolling, or its token
  // walking, when "It's Your Turn" follows.
  if (const std::shared_ptr<TurnCycle> cycle = turns.lock()) {
    cycle->openGateForPlayer();
    if (!cycle->gateOpen()) {
      log::debug("the banner shows \"{}\" and leaves the tap closed: a throw or a move is under way", text);
    }
  } else {
    log::warn("the banner shows \"{}\" but has no turn cycle to open the die's tap", text);
  }
  if (textObjVal) textObjVal->setText(text);
  if (textAnim) textAnim->play("tstAnim");
  co_await WaitForSeconds{tst.length};
  // An earlier run ends here even while a later one is showing: the label
  // and the parameter are cleared all the same.
  if (textAnim) textAnim->setBool("setToPlayText", false);
  if (textObjVal) textObjVal->setText("");
}
