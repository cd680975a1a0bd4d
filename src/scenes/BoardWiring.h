// How the board scene's parts must be wired to each other, checked when the
// scene is built. A fault here is a fault of the builder's code, never of
// the player's input: a board without a die, or a die that does not know
// the turn cycle, would otherwise play until the first turn that needs the
// missing part and then stall. So a miswired board is refused at once,
// with every fault named.
#pragma once

#include <string>
#include <vector>

class MainGameObject;

namespace scenes::board {

// What is missing or miswired around the turn controller of the scene being
// built; empty when the board is sound.
std::vector<std::string> wiringFaults(const MainGameObject& controller);

// Logs the faults and stops the program when there are any.
void refuseMiswiredBoard(const MainGameObject& controller);

}  // namespace scenes::board
