/*
 * Fills and reads the static ladder and snake table, and supplies character names and the seat
 * list. The table starts out empty, so initGame must run before checkForLadderOrSnake can find an
 * entry.
 */
#include "board/GameConfi.h"

#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "platform/log/Log.h"

namespace {

// Indexed by the GameChars value, so the order must match the enum.
constexpr const char* kCharNames[GameConfi::kCharacterCount] = {
    "KnighChar", "Barbarian", "Bird", "Spider", "Minotaur", "ScifiMan", "Mummy", "Horse",
};

}  // namespace

void GameConfi::initGame() {
  // Each entry sits in the cell of the box where a token must stop to be
  // carried, and names the marker the token ends on.
  for (const boardRules::Link& link : boardRules::links()) {
    // Box 17 is in row 2, column 10 * 2 + 1 - 17 = 4, so "snake17_7" goes to [4][2].
    const auto column = static_cast<std::size_t>(boardModel::columnOf(link.from));
    const auto row = static_cast<std::size_t>(boardModel::rowOf(link.from));
    snakeLadderArr[column][row] = link.markerName;
  }
}

std::string GameConfi::checkForLadderOrSnake(int coinX, int coinY) {
  if (coinX < 0 || coinX > 10 || coinY < 0 || coinY > 10) {
    s3d::log::warn("checkForLadderOrSnake({}, {}): outside the board table (0..10); no entry", coinX, coinY);
    return "";
  }
  const auto& cell = snakeLadderArr[static_cast<std::size_t>(coinX)][static_cast<std::size_t>(coinY)];
  return cell ? *cell : std::string();
}

bool isGameChar(std::int32_t value) { return value >= 0 && value < GameConfi::kCharacterCount; }

std::string gameCharName(GameConfi::GameChars character) {
  const auto value = static_cast<std::int32_t>(character);
  // A cast can give the enum a value outside the table, so the range is checked before indexing.
  return isGameChar(value) ? kCharNames[value] : std::to_string(value);
}

std::vector<GameConfi::Seat> GameConfi::seatList() {
  if (!seats.empty()) return seats;
  return {Seat{charPlayer1, true, ""}, Seat{charPlayer2, false, ""}};
}
