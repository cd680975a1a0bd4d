// The game's process-wide settings: the two sides' characters, the sound
// volume, the flags the menus, the advertising and the online match read,
// the tokens' speed, and the board's table of ladders and snakes. A class
// of static members only; the values last as long as the process.
#pragma once

#include "board/RuleSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GameConfi {
 public:
  // The eight playable characters. The value is also the index of the
  // character's token on the board and what the screens and the online
  // messages pass around.
  enum class GameChars : std::int32_t {
    KnighChar = 0,
    Barbarian = 1,
    Bird = 2,
    Spider = 3,
    Minotaur = 4,
    ScifiMan = 5,
    Mummy = 6,
    Horse = 7,
  };
  static constexpr int kCharacterCount = 8;

  GameConfi() = delete;

  // Board units per second of a walking or climbing token.
  static inline std::int32_t charMoveSpeed = 1;

 private:
  // [column][row], both 0..10; index 0 of each is never filled. An empty
  // cell holds nothing; a filled one names the marker a token is carried to.
  static inline std::array<std::array<std::optional<std::string>, 11>, 11> snakeLadderArr{};

 public:
  static inline GameChars charPlayer1 = GameChars::Spider;
  static inline GameChars charPlayer2 = GameChars::Minotaur;
  static inline float vol = 1.0f;
  static inline bool isAdSkip = false;
  static inline bool canAskfeedBack = false;
  static inline bool ratedApp = false;
  static inline bool isAppOpened = false;
  static inline bool isMultiplayerGame = false;

  // One seat at the board: its character, whether a person on this device
  // throws for it (else the computer does), and the name the banner shows.
  struct Seat {
    GameChars character = GameChars::Spider;
    bool person = false;
    std::string name;
  };
  // The seats of a game on one screen, in turn order (two to four). Empty:
  // the classic two sides, charPlayer1 for the person and charPlayer2 for
  // the computer, with the classic texts.
  static inline std::vector<Seat> seats;
  // The house rules of the next game on this device.
  static inline boardRules::RuleSet rules;
  // Games begun on the board since the program started (for a first player
  // that alternates between games).
  static inline std::int32_t gamesBegun = 0;
  // The seat that throws first in a game played again from its record; 0
  // when the rule set chooses.
  static inline std::int32_t firstSeatOfReplay = 0;

  // The seats a game on this device is played with: `seats`, or the
  // classic two.
  static std::vector<Seat> seatList();

  // Writes the sixteen ladders and snakes into the table. Writing them again
  // changes nothing; every other cell is left as it is.
  static void initGame();

  // The entry at [coinX, coinY] (column, row), or "" where there is none.
  // Indices outside 0..10 are logged and answer "".
  static std::string checkForLadderOrSnake(int coinX, int coinY);
};

// The character's name as written in code ("Spider"), for log lines; a
// value outside the eight reads as its number.
std::string gameCharName(GameConfi::GameChars character);

// Whether the value names one of the eight characters.
bool isGameChar(std::int32_t value);
