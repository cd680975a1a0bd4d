/*
 * Turns a board's announcements into the resume record. begin fills the record and sizes three
 * per-seat tables; valueRead parks what a move will leave in the mover's slot, and settled copies
 * that slot into the record once the token rests, then stores it. Since each seat has its own
 * slot, a throw read before the previous token rests does not overwrite that move's outcome. Until
 * begin turns keep_ on, the other calls do nothing.
 */
#include "board/SavedGameKeeper.h"

#include "board/BoardModel.h"
#include "platform/log/Log.h"

using namespace s3d;

namespace {
// In turn order: each seat is followed by the next, the last by the first.
std::vector<int> seatOrder(std::size_t seats) {
  std::vector<int> next;
  // Three seats give 2, 3, 1.
  for (std::size_t i = 0; i < seats; ++i) next.push_back(static_cast<int>((i + 1) % seats) + 1);
  return next;
}
}  // namespace

std::size_t SavedGameKeeper::slot(int side) const {
  const std::size_t seats = game_.seats.empty() ? 1 : game_.seats.size();
  return side >= 1 && static_cast<std::size_t>(side) <= seats ? static_cast<std::size_t>(side - 1) : 0;
}

std::optional<SavedGame> SavedGameKeeper::begin(bool keep, const std::vector<GameConfi::Seat>& seats,
                                                const boardRules::RuleSet& rules) {
  keep_ = keep && savedGame::enabled;
  std::optional<SavedGame> resumed = std::move(savedGame::pending);
  // Moving from an optional leaves it engaged, so this reset is what stops the next board resuming
  // the same game, even when this one is not kept.
  savedGame::pending.reset();
  if (!keep_) return std::nullopt;
  if (resumed) {
    game_ = *resumed;
    nextAfter_ = seatOrder(game_.seats.size());
    sixesAfter_.assign(game_.seats.size(), 0);
    turnBeganOn_.assign(game_.seats.size(), 0);
    std::string boxes;
    for (const SavedSeat& seat : game_.seats) boxes += fmt::format("{}{}", boxes.empty() ? "" : ", ", seat.box);
    log::info("resuming a game after {} moves: boxes {}, seat {} to throw", game_.moves, boxes, game_.sideToMove);
    return resumed;
  }
  game_ = SavedGame{};
  game_.rules = boardRules::ruleSetName(rules);
  for (const GameConfi::Seat& seat : seats) {
    game_.seats.push_back(SavedSeat{static_cast<std::int32_t>(seat.character), 0, !seat.person, seat.name});
  }
  nextAfter_ = seatOrder(game_.seats.size());
  sixesAfter_.assign(game_.seats.size(), 0);
  turnBeganOn_.assign(game_.seats.size(), 0);
  savedGame::clear();
  return std::nullopt;
}

void SavedGameKeeper::valueRead(int mover, int nextSide, int sixesInRow, int turnBeganOn) {
  if (!keep_) return;
  nextAfter_[slot(mover)] = nextSide;
  sixesAfter_[slot(mover)] = sixesInRow;
  // After valueRead(1, 1, 1, 14), settled(1, 20) records box 20, seat 1 to throw, one 6 and turn
  // start 14.
  turnBeganOn_[slot(mover)] = sixesInRow > 0 ? turnBeganOn : 0;
}

void SavedGameKeeper::settled(int side, int box) {
  if (!keep_) return;
  if (box >= boardModel::kLastBox) {
    savedGame::clear();
    return;
  }
  game_.seats[slot(side)].box = box;
  game_.sideToMove = nextAfter_[slot(side)];
  game_.sixesInRow = sixesAfter_[slot(side)];
  game_.turnBeganOn = turnBeganOn_[slot(side)];
  ++game_.moves;
  savedGame::store(game_);
}

void SavedGameKeeper::restarted() {
  if (!keep_) return;
  // Characters, names and rules carry over; nothing is stored again until a move settles.
  for (SavedSeat& seat : game_.seats) seat.box = 0;
  game_.sideToMove = 1;
  game_.moves = 0;
  game_.sixesInRow = 0;
  game_.turnBeganOn = 0;
  nextAfter_ = seatOrder(game_.seats.size());
  sixesAfter_.assign(game_.seats.size(), 0);
  turnBeganOn_.assign(game_.seats.size(), 0);
  savedGame::clear();
}
