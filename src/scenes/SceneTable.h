// Every scene of the game, registered by name, and the table of build
// indices. Online play relies on two entries: the board is build index 2
// and the online character selection build index 4 on every device; the
// service test screen goes back to build index 1.
#pragma once

#include <string>
#include <vector>

namespace scenes {

// Names by build index.
const std::vector<std::string>& buildIndexTable();

// Registers every scene builder with the engine and installs the build
// index table. Safe to call more than once.
void registerAll();

// The scene a normal start opens: build index 0 when it is registered.
std::string firstScene();

}  // namespace scenes
