/*
 * Maps four named operations onto boolean animator parameters. Three of them flip a parameter, so
 * pressing again undoes it, while Idle sets fixed values and so gives a known state from any mix.
 */
#include "screens/demo/buttonControl_script.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

using namespace s3d;

buttonControl_script::buttonControl_script(GameObject& owner) : Script(owner) {
  registerOperation("CrippledWalk", [this] { CrippledWalk(); });
  registerOperation("Idle", [this] { Idle(); });
  registerOperation("Run", [this] { Run(); });
  registerOperation("Dance", [this] { Dance(); });
}

void buttonControl_script::awake() {
  anim = gameObject().getComponentInChildren<Animator>(true);
  if (!anim) log::warn("buttonControl_script on \"{}\": no animator on the object or below", gameObject().name());
}

void buttonControl_script::set(const char* parameter, bool value) {
  if (anim) anim->setBool(parameter, value);
}

// Reads the animator's current value, so there is no separate copy to fall out of step.
void buttonControl_script::invert(const char* parameter) {
  if (anim) anim->setBool(parameter, !anim->getBool(parameter));
}

void buttonControl_script::CrippledWalk() {
  invert("crippled");
  set("isIdle", false);
}

void buttonControl_script::Idle() {
  set("isIdle", true);
  set("isRun", false);
  set("crippled", false);
  set("dancing", false);
}

// isIdle goes false even when the press switches isRun off; crippled and dancing stay as they
// were.
void buttonControl_script::Run() {
  invert("isRun");
  set("isIdle", false);
}

// Leaves isIdle alone, unlike the two walks.
void buttonControl_script::Dance() { invert("dancing"); }
