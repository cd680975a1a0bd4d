// The board's side of the saved game (SavedGame.h): follows the moves of a
// game against the computer or on one screen and writes the record after each finished one,
// from the boxes the tokens came to rest on and the seat whose throw came
// next when that move's value was read. A throw may overlap the end of the
// move before it, so the record never reads a token that is still walking:
// a kill loses at most the move under way.
#pragma once

#include "board/GameConfi.h"
#include "board/SavedGame.h"

#include "board/RuleSet.h"

#include <optional>
#include <vector>

class SavedGameKeeper {
 public:
  // A game starts with these seats (in turn order) and rules: kept when
  // `keep`, from the pending record
  // if there is one (answered, and taken), else afresh (any stored record
  // is then dropped, since it belongs to a game the player left for this
  // one).
  std::optional<SavedGame> begin(bool keep, const std::vector<GameConfi::Seat>& seats,
                                 const boardRules::RuleSet& rules);
  // A value was read: `mover` walks it, `nextSide` throws after it, having
  // thrown `sixesInRow` 6s in a row in a turn that began on `turnBeganOn`.
  void valueRead(int mover, int nextSide, int sixesInRow = 0, int turnBeganOn = 0);
  // That side's token came to rest on `box` after its move.
  void settled(int side, int box);
  // The board was set back to the start for a new game.
  void restarted();

 private:
  std::size_t slot(int side) const;

  bool keep_ = false;
  SavedGame game_;
  // Per seat: the seat that throws after that seat's move under way, and
  // the run of 6s (with the box its turn began on) that move leaves.
  std::vector<int> nextAfter_;
  std::vector<int> sixesAfter_;
  std::vector<int> turnBeganOn_;
};
