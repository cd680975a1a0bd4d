/*
 * Checks a freshly built board scene and stops the program if its parts do not fit together. One
 * pass looks parts up by object name and component, compares what they were handed with what the
 * turn controller holds, and gathers a sentence for each fault. The checks only read the scene and
 * do not stop at the first fault, so one run reports as much as can be told. The caller must have
 * built the die, tokens, banner and markers first, or they are reported as missing.
 */
#include "scenes/BoardWiring.h"

#include "board/BoardRules.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"

#include <cstdlib>
#include <memory>

using namespace s3d;

namespace scenes::board {
namespace {

// Tells whether both pointers share one owner, without locking either. When neither owner_before
// holds, the owners are the same; but two empty pointers also compare that way, so a controller
// whose own cycle is gone must fail the test through expired().
template <class T>
bool sameCycle(const std::weak_ptr<T>& handed, const std::weak_ptr<TurnCycle>& own) {
  return !handed.owner_before(own) && !own.owner_before(handed) && !own.expired();
}

// A missing object and a missing DieApplyFource give the same fault and end the check, since the
// later tests read through both. After that each test adds its own fault.
void checkDie(const MainGameObject& controller, std::vector<std::string>& faults) {
  GameObject* die = GameObject::find("die");
  DieApplyFource* thrower = die ? die->getComponent<DieApplyFource>() : nullptr;
  if (!thrower) {
    faults.emplace_back("the board has no die (an object \"die\" with DieApplyFource): nothing could be thrown");
    return;
  }
  if (!die->getComponent<Rigidbody>()) faults.emplace_back("the die has no rigid body: it could not be thrown");
  if (!sameCycle(thrower->turns, controller.turnCycle())) {
    faults.emplace_back("the die was not handed the turn controller's turn cycle: taps would ignore the turn");
  }
  auto* reading = die->getComponent<DisplayDieValue>();
  if (!reading) {
    faults.emplace_back("the die has no face reading (DisplayDieValue): no number would reach the tokens");
  } else if (reading->mainGameObj.get() != &controller.gameObject()) {
    faults.emplace_back("the die's face reading does not name the turn controller's object (mainGameObj)");
  }
}

void checkBanner(const MainGameObject& controller, std::vector<std::string>& faults) {
  GameObject* banner = GameObject::find("turnBanner");
  auto* info = banner ? banner->getComponent<UserInfoText>() : nullptr;
  if (!info) {
    faults.emplace_back("the board has no turn banner (UserInfoText on \"turnBanner\"): no turn would be announced");
  } else if (!sameCycle(info->turns, controller.turnCycle())) {
    faults.emplace_back("the turn banner was not handed the turn cycle: it could not open the die's tap");
  }
}

void checkTokens(const MainGameObject& controller, std::vector<std::string>& faults) {
  if (!controller.gameChars) {
    faults.emplace_back("the turn controller has no gameChars to take the tokens from");
    return;
  }
  // One flag per character, so the order of the children does not matter and a duplicate cannot
  // hide a gap: if two tokens both play character 3 and none plays 5, flag 5 stays false and is
  // reported.
  std::vector<bool> found(GameConfi::kCharacterCount, false);
  for (Transform* child : controller.gameChars->children()) {
    if (auto* movement = child->gameObject().getComponent<PlayerMovement>()) {
      const auto index = static_cast<std::int32_t>(movement->myCharname);
      // The range test must come before the indexing, because myCharname could hold a number
      // outside the table.
      if (isGameChar(index)) found[static_cast<std::size_t>(index)] = true;
    }
  }
  for (int i = 0; i < GameConfi::kCharacterCount; ++i) {
    if (!found[static_cast<std::size_t>(i)]) {
      faults.push_back("no token under gameChars plays " + gameCharName(static_cast<GameConfi::GameChars>(i)));
    }
  }
}

}  // namespace

std::vector<std::string> wiringFaults(const MainGameObject& controller) {
  std::vector<std::string> faults;
  GameObject* slab = GameObject::find("board");
  if (!slab || slab->layer() != Layers::nameToLayer("BoardLayer")) {
    faults.emplace_back("the board has no object \"board\" on the layer \"BoardLayer\": taps would hit nothing");
  }
  // Each link is looked up separately, so every absent marker gets its own line with its name.
  for (const boardRules::Link& link : boardRules::links()) {
    if (!GameObject::find(link.markerName)) {
      faults.push_back(std::string("the board has no marker \"") + link.markerName + "\" for a token to be carried to");
    }
  }
  checkDie(controller, faults);
  checkBanner(controller, faults);
  checkTokens(controller, faults);
  return faults;
}

void refuseMiswiredBoard(const MainGameObject& controller) {
  const std::vector<std::string> faults = wiringFaults(controller);
  if (faults.empty()) return;
  // Every fault is logged before the abort, so one failed start lists them all.
  for (const std::string& fault : faults) log::error("the board scene is miswired: {}", fault);
  log::error("the board scene is refused: {} wiring fault(s)", faults.size());
  std::abort();
}

}  // namespace scenes::board
