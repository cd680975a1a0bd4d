// The board's side of the saved game (SavedGame.h): follows the moves of a
// game against the computer and writes the record after each finished one,
// from the boxes the tokens came to rest on and the seat whose throw came
// next when that move's value was read. A throw may overlap the end of the
// move before it, so the record never reads a token that is still walking:
// a kill loses at most the move under way.
#pragma once

#include "board/GameConfi.h"
#include "board/SavedGame.h"

#include <array>
#include <optional>

class SavedGameKeeper {
 public:
  // A game starts: against the computer (`keep`), from the pending record
  // if there is one (answered, and taken), else afresh (any stored record
  // is then dropped, since it belongs to a game the player left for this
  // one).
  std::optional<SavedGame> begin(bool keep, GameConfi::GameChars player1, GameConfi::GameChars player2);
  // A value was read: `mover` walks it, `nextSide` throws after it.
  void valueRead(int mover, int nextSide);
  // That side's token came to rest on `box` after its move.
  void settled(int side, int box);
  // The board was set back to the start for a new game.
  void restarted();

 private:
  static std::size_t slot(int side) { return side == 2 ? 1 : 0; }

  bool keep_ = false;
  SavedGame game_;
  std::array<int, 2> nextAfter_{2, 1};
};
