#include "board/SavedGameKeeper.h"

#include "board/BoardModel.h"
#include "platform/log/Log.h"

using namespace s3d;

std::optional<SavedGame> SavedGameKeeper::begin(bool keep, GameConfi::GameChars player1,
                                                GameConfi::GameChars player2) {
  keep_ = keep && savedGame::enabled;
  std::optional<SavedGame> resumed = std::move(savedGame::pending);
  savedGame::pending.reset();
  if (!keep_) return std::nullopt;
  if (resumed) {
    game_ = *resumed;
    log::info("resuming a game after {} moves: boxes {} and {}, seat {} to throw", game_.moves, game_.seats[0].box,
              game_.seats[1].box, game_.sideToMove);
    return resumed;
  }
  game_ = SavedGame{};
  game_.seats = {SavedSeat{static_cast<std::int32_t>(player1), 0, false},
                 SavedSeat{static_cast<std::int32_t>(player2), 0, true}};
  savedGame::clear();
  return std::nullopt;
}

void SavedGameKeeper::valueRead(int mover, int nextSide) {
  if (keep_) nextAfter_[slot(mover)] = nextSide;
}

void SavedGameKeeper::settled(int side, int box) {
  if (!keep_) return;
  if (box >= boardModel::kLastBox) {
    savedGame::clear();
    return;
  }
  game_.seats[slot(side)].box = box;
  game_.sideToMove = nextAfter_[slot(side)];
  ++game_.moves;
  savedGame::store(game_);
}

void SavedGameKeeper::restarted() {
  if (!keep_) return;
  for (SavedSeat& seat : game_.seats) seat.box = 0;
  game_.sideToMove = 1;
  game_.moves = 0;
  nextAfter_ = {2, 1};
  savedGame::clear();
}
