// The board's screen: the turn line, the last-box and die-value labels, the
// animated turn banner, the pause control, the resume image and the online
// settings button.
#pragma once

class MainGameObject;

namespace scenes::board {

// Builds the canvas and hands its labels and controls to the controller.
void buildBoardUi(MainGameObject& controller);

}  // namespace scenes::board
