#include "board/GameConfi.h"

#include "platform/log/Log.h"

namespace {

struct Entry {
  int column;
  int row;
  const char* text;
};

// Each entry sits on the box where a token must stop to be carried: the foot
// of a ladder or the head of a snake. The text names the marker object the
// token ends on; the numbers in it only document where that marker stands.
constexpr Entry kBoardTable[] = {
    {1, 1, "ladder1_38"},  {4, 1, "ladder4_14"},   {9, 1, "ladder9_31"},  {1, 3, "ladder21_42"},
    {8, 3, "ladder28_84"}, {10, 6, "ladder51_67"}, {9, 8, "ladder72_91"}, {1, 8, "ladder80_99"},
    {4, 2, "snake17_7"},   {7, 6, "snake54_34"},   {4, 7, "snake64_60"},  {2, 7, "snake62_18"},
    {7, 9, "snake87_36"},  {8, 10, "snake93_73"},  {6, 10, "snake95_75"}, {3, 10, "snake98_79"},
};

constexpr const char* kCharNames[GameConfi::kCharacterCount] = {
    "KnighChar", "Barbarian", "Bird", "Spider", "Minotaur", "ScifiMan", "Mummy", "Horse",
};

}  // namespace

void GameConfi::initGame() {
  for (const Entry& e : kBoardTable) {
    snakeLadderArr[static_cast<std::size_t>(e.column)][static_cast<std::size_t>(e.row)] = e.text;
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
  return isGameChar(value) ? kCharNames[value] : std::to_string(value);
}
